# Writes a pen group exchange file of n records and the same records as the
# staging table's tab-separated rows, for the import benchmark
# (scripts/bench-imports):
#
#   awk -v n=10000 -v pens=200 -v date=2021-01-05 -v xml=OUT.xml -v tsv=OUT.tsv \
#       -f bench/pen_groups.awk
#
# Each record holds every value, none empty, so the staged row is the
# record's values as they stand: the tsv row is exactly what the import
# stages, in the staging INSERT's column order without getTime. Group names
# cycle through `pens` pens ("Pen 001", ...). About 1 KB of XML per record.
function element(name, value) { return "<" name ">" value "</" name ">" }
BEGIN {
  if (n == "") n = 10000
  if (pens == "") pens = 200
  if (date == "") date = "2021-01-05"
  split("FarmCode GDailyCostListID FeedName FeedTMR_Date DeptGroupType_Code " \
        "DeptGroupType_Name Group_Name RealCowAmount PCows FeedCowAmount FeedRecipe_Code " \
        "FeedRecipe_Verson FeedRecipe_Name FeedWeight AverageDMIasRecipe FeedBanciPlan " \
        "Banci1Rate Banci2Rate Banci3Rate Banci4Rate StatusID StatusText OrderNum Remark " \
        "Creator CreateDate", columns, " ")
  types[0] = "泌乳牛"; types[1] = "干奶牛"; types[2] = "青年牛"; types[3] = "犊牛"
  printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DataXML>\n" > xml
  printf "  <Head><SystemCode>Velora</SystemCode><MappingID>1</MappingID><Type>Group</Type>" \
         "<FarmCode>F01</FarmCode><DataNum>%d</DataNum><Version>1</Version></Head>\n", n > xml
  for (i = 1; i <= n; i++) {
    pen = i % pens + 1
    v["FarmCode"] = "F01"
    v["GDailyCostListID"] = 100000 + i
    v["FeedName"] = "TMR " (pen % 12 + 1)
    v["FeedTMR_Date"] = date " 00:00:00"
    v["DeptGroupType_Code"] = "G" (pen % 4 + 1)
    v["DeptGroupType_Name"] = types[pen % 4]
    v["Group_Name"] = sprintf("Pen %03d", pen)
    v["RealCowAmount"] = 40 + i % 80
    v["PCows"] = 38 + i % 80
    v["FeedCowAmount"] = 39 + i % 80
    v["FeedRecipe_Code"] = "R" (100 + pen % 12)
    v["FeedRecipe_Verson"] = 1 + i % 5
    v["FeedRecipe_Name"] = "Recipe " (pen % 12 + 1)
    v["FeedWeight"] = sprintf("%d.%02d", 800 + i % 1200, i % 100)
    v["AverageDMIasRecipe"] = sprintf("%d.%02d", 18 + i % 10, i % 100)
    v["FeedBanciPlan"] = 2 + i % 2
    v["Banci1Rate"] = "40.00"
    v["Banci2Rate"] = "35.00"
    v["Banci3Rate"] = "25.00"
    v["Banci4Rate"] = "0.00"
    v["StatusID"] = 1
    v["StatusText"] = "已审核"
    v["OrderNum"] = i
    v["Remark"] = sprintf("Daily cost line %d of pen %03d; weights checked at the mixer, " \
                          "rates by shift as planned, no leftovers carried over", i, pen)
    v["Creator"] = "planner" (i % 7)
    v["CreateDate"] = sprintf("2021-01-04 %02d:%02d:%02d", i % 24, i % 60, (i * 7) % 60)

    # The record in the document's declared order, split over a few lines.
    printf "  <Record>\n    %s%s%s%s\n    %s%s%s\n    %s%s%s%s%s%s\n" \
           "    %s%s%s%s%s%s%s\n    %s%s%s%s%s%s\n  </Record>\n",
      element("GDailyCostListID", v["GDailyCostListID"]), element("FarmCode", v["FarmCode"]),
      element("FeedName", v["FeedName"]), element("FeedTMR_Date", v["FeedTMR_Date"]),
      element("DeptGroupType_Code", v["DeptGroupType_Code"]),
      element("DeptGroupType_Name", v["DeptGroupType_Name"]),
      element("Group_Name", v["Group_Name"]),
      element("RealCowAmount", v["RealCowAmount"]), element("PCows", v["PCows"]),
      element("FeedCowAmount", v["FeedCowAmount"]),
      element("FeedRecipe_Code", v["FeedRecipe_Code"]),
      element("FeedRecipe_Verson", v["FeedRecipe_Verson"]),
      element("FeedRecipe_Name", v["FeedRecipe_Name"]),
      element("FeedWeight", v["FeedWeight"]),
      element("AverageDMIasRecipe", v["AverageDMIasRecipe"]),
      element("FeedBanciPlan", v["FeedBanciPlan"]), element("Banci1Rate", v["Banci1Rate"]),
      element("Banci2Rate", v["Banci2Rate"]), element("Banci3Rate", v["Banci3Rate"]),
      element("Banci4Rate", v["Banci4Rate"]), element("StatusID", v["StatusID"]),
      element("StatusText", v["StatusText"]), element("OrderNum", v["OrderNum"]),
      element("Remark", v["Remark"]), element("Creator", v["Creator"]),
      element("CreateDate", v["CreateDate"]) > xml

    # The staged row: the staging INSERT's arguments in their order.
    printf "%s", date > tsv
    for (c = 1; c <= 26; c++) printf "\t%s", v[columns[c]] > tsv
    printf "\n" > tsv
  }
  printf "</DataXML>\n" > xml
}
