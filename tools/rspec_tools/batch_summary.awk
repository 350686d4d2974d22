# Run by each local job of rspec-batch after its records, in the scratch
# folder, on the tables of the records whose rspec ended with status 0 and
# wrote no report (NNNNNN.csv).  For each it prints one line, tab-separated:
#   S  NNNNNN  ok   nn dt  then per component: peak Sa, its period, Sa at 0.2 s
#                   and at 1.0 s (as printed, blanks stripped)
#   S  NNNNNN  bad  (not a whole table)
# and it writes OUT.tmp: the numbers of the whole tables on the first line,
# then, row by row, the sums of their fields as integer counts of each
# field's last decimal ("*" where some table printed no number there).
# A whole table is the header and ROWS rows of COLS comma-separated fields.
# The caller passes with -v: HEADER, ROWS, COLS, DECIMALS (of each column,
# blank-separated), NOVALUE (a field of asterisks), AT (the periods, as
# printed, blank-separated) and OUT.
BEGIN { FS = ","; n_ok = 0; cur = ""; split(DECIMALS, dec, " ") }
FNR == 1 {
  if (cur != "") table_end()
  cur = FILENAME; sub(/\.csv$/, "", cur)
  sub(/\r$/, "")
  good = ($0 == HEADER); rows = 0
  next
}
{
  sub(/\r$/, "")
  rows++
  if (NF != COLS || rows > ROWS) { good = 0; next }
  for (c = 1; c <= COLS; c++) text[rows, c] = $c
}
END {
  if (cur != "") table_end()
  printf "%s\n", ok_list > (OUT ".tmp")
  for (r = 1; r <= ROWS; r++) {
    line = ""
    for (c = 1; c <= COLS; c++) {
      cell = (r, c) in novalue ? "*" : sprintf("%.0f", sum[r, c])
      line = line (c > 1 ? "," : "") cell
    }
    printf "%s\n", line > (OUT ".tmp")
  }
  close(OUT ".tmp")
}
function strip(t) { gsub(/^[ \t\r\n\f\v]+|[ \t\r\n\f\v]+$/, "", t); return t }
# The printed value as an integer count of its last decimal, or "" for a
# field without one (asterisks, nan, inf).
function scaled(t, decimals,    s, n) {
  s = strip(t); n = length(s)
  if (n < decimals + 2 || substr(s, n - decimals, 1) != ".") return ""
  if (substr(s, n - decimals + 1) !~ /^[0-9]+$/ || substr(s, 1, n - decimals - 1) !~ /^[-+]?[0-9]*$/)
    return ""
  return (substr(s, 1, n - decimals - 1) substr(s, n - decimals + 1)) + 0
}
function table_end(    r, c, v, out, key, best, at, k, nat, want, echo, line, con, parts) {
  if (!good || rows != ROWS) {
    printf "S\t%s\tbad\n", cur
    fflush()
    return
  }
  con = ""
  while ((getline line < (cur ".con")) > 0) con = con line "\n"
  close(cur ".con")
  echo = "\t"
  if (match(con, /nn and DT=[ \t\n\r\f\v]*[^ \t\n\r\f\v]+[ \t\n\r\f\v]+[^ \t\n\r\f\v]+/)) {
    split(substr(con, RSTART + 10, RLENGTH - 10), parts, /[ \t\n\r\f\v]+/)
    k = (parts[1] == "") ? 2 : 1
    echo = parts[k] "\t" parts[k + 1]
  }
  out = "S\t" cur "\tok\t" echo
  nat = split(AT, want, " ")
  for (c = 2; c <= 4; c++) {
    best = -2; key = 0
    for (r = 1; r <= ROWS; r++) {
      if (text[r, c] == NOVALUE) v = "inf"
      else { v = scaled(text[r, c], dec[c]); if (v == "") v = -1 }
      if (v == "inf") { if (best != "inf") { best = "inf"; key = r } }
      else if (best != "inf" && v > best) { best = v; key = r }
    }
    if (best != "inf" && best < 0) out = out "\t\t"
    else out = out "\t" strip(text[key, c]) "\t" strip(text[key, 1])
    for (k = 1; k <= nat; k++) {
      at = 0
      for (r = 1; r <= ROWS && !at; r++) if (strip(text[r, 1]) == want[k]) at = r
      if (at) out = out "\t" strip(text[at, c])
    }
  }
  printf "%s\n", out
  fflush()
  ok_list = ok_list (n_ok++ ? " " : "") cur
  for (r = 1; r <= ROWS; r++)
    for (c = 1; c <= COLS; c++) {
      v = scaled(text[r, c], dec[c])
      if (v == "") novalue[r, c] = 1
      else sum[r, c] += v
    }
}
