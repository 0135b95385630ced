# Writes the staged rows of one day's recipe import (senddatarecipe) as the
# staging table's tab-separated rows, for the merge benchmark
# (scripts/bench-merges):
#
#   awk -v recipes=50 -v lines=20 -v feeds=300 -v date=2021-01-05 -v tsv=OUT.tsv \
#       -f bench/recipes.awk
#
# `recipes` recipes ("R00001", named "Recipe 00001") of `lines` feed lines
# each, in mixing order (JiaobanOrder 1..lines); the lines of a recipe name
# different feeds among `feeds` ("F00001", named "Feed 00001"), so lines <=
# feeds. The columns are those of the staging INSERT without getTime, in
# its order.
BEGIN {
  if (recipes == "") recipes = 50
  if (lines == "") lines = 20
  if (feeds == "") feeds = 300
  if (date == "") date = "2021-01-05"
  if (lines > feeds) { print "recipes.awk: lines > feeds" > "/dev/stderr"; exit 1 }
  types[0] = "泌乳牛"; types[1] = "干奶牛"; types[2] = "青年牛"; types[3] = "犊牛"
  step = int(feeds / lines)
  for (r = 1; r <= recipes; r++) {
    for (j = 1; j <= lines; j++) {
      f = (r - 1 + (j - 1) * step) % feeds + 1
      printf "%s\tF01\tR%05d\tRecipe %05d\t%d\tG%d\t%s\t1\tF%05d\tFeed %05d\t%d.%02d\t%d.00\t%d" \
             "\t0.00\t0.00\t%d.%02d\t%d.0000\t2020-06-01 00:00:00\t%s 06:00:00\t%s 06:00:00" \
             "\t1\tplanner\t配方员\n",
        date, r, r, 1 + r % 3, r % 4 + 1, types[r % 4], f, f, 20 + f % 70, f % 100, 60 + j, j,
        5 + (r * j) % 300, (r + j) % 100, 1 + (r + j) % 20, date, date > tsv
    }
  }
}
