# What the benchmark scripts share: the bridge's statements as its check
# prepares them, so that an anchor runs the very statements a run does.
# Sourced, never run; the functions work in the current directory, which
# holds ./feedbridge and its app.ini (with ShowSqllog = true).

# The statements as the bridge's check prepares them, one file each
# (statement-N.sql), in the order the check logs them.
statements() {
  rm -f statement-*.sql
  ./feedbridge -a check | awk '
    /\[SQL\] prepared, not run: / { inside = 1; n++; sub(/.*\[SQL\] prepared, not run: /, "") }
    inside {
      end = match($0, / \[\]( - .*)?$/)
      print (end ? substr($0, 1, RSTART - 1) : $0) > ("statement-" n ".sql")
      if (end) inside = 0
    }'
}
# The files of the statements that follow the one starting with $1 up to
# the next DELETE: an import's staging INSERT and its merges.
import_statements() {
  local f found=
  for f in $(ls statement-*.sql | sort -t- -k2 -n); do
    if [ -n "$found" ] && grep -qi '^delete from' "$f"; then break; fi
    [ -n "$found" ] && echo "$f"
    if grep -qi "^$1" "$f"; then found=1; fi
  done | tail -n +2
}
# A statement for a working date: its ? marks become the date.
for_date() { sed "s/?/'$1'/g" "$2"; }
