# Writes the staged rows of one day's feed import (senddatafeed) as the
# staging table's tab-separated rows, for the merge benchmark
# (scripts/bench-merges):
#
#   awk -v feeds=300 -v date=2021-01-05 -v tsv=OUT.tsv -f bench/feeds.awk
#
# `feeds` feeds "F00001" ... named "Feed 00001", the codes that
# bench/recipes.awk uses, in a few classes. The columns are those of the
# staging INSERT without getTime, in its order.
BEGIN {
  if (feeds == "") feeds = 300
  if (date == "") date = "2021-01-05"
  classes[0] = "精料"; classes[1] = "粗料"; classes[2] = "预混料"; classes[3] = "其它"
  for (f = 1; f <= feeds; f++) {
    printf "%s\tF01\tF%05d\tFeed %05d\t25kg\tkg\t%s\t%s 06:00:00\t1\tplanner\t配方员\n",
      date, f, f, classes[f % 4], date > tsv
  }
}
