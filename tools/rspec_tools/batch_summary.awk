# Run by each local job of rspec-batch after its records, in the scratch
# folder, on the tables of the records whose rspec ended with status 0 and
# wrote no report (NNNNNN.csv).  For each it prints one line, tab-separated:
#   S  NNNNNN  ok   nn dt  then per component: peak Sa, its period, Sa at each
#                   of the periods AT (as printed, blanks stripped)
#   S  NNNNNN  bad  (not a whole table, or one that holds no spectrum)
# and it writes OUT.tmp: the numbers of the whole tables on the first line,
# then, row by row, the sums of their fields as integer counts of each
# field's last decimal ("*" where some table printed no number there).
# A whole table is the header and ROWS rows of COLS comma-separated fields;
# a field holds a number when it reads, blanks aside, as digits (or a sign),
# a point and its column's DECIMALS decimals.  The caller passes with -v:
# HEADER, ROWS, COLS, DECIMALS (blank-separated), NOVALUE (a field of
# asterisks), AT (periods as printed, blank-separated) and OUT.
#
# The sums are added in double: fields below 10^6 in magnitude (8
# characters), at most 64 tables a job, keep the error of a sum below 10^-6
# of its last decimal's unit, so that rounding it to a whole count of that
# unit gives the exact sum of the printed values.
BEGIN {
  FS = ","
  split(DECIMALS, dec, " ")
  nat = split(AT, at, " ")
  blank = "[ \t\r\f\v]*"
  row = "^"
  for (c = 1; c <= COLS; c++) {
    digits = ""
    for (k = 0; k < dec[c]; k++) digits = digits "[0-9]"
    number[c] = blank "([-+]?[0-9]+|[-+])\\." digits blank
    row = row (c > 1 ? "," : "") number[c]
    number[c] = "^" number[c] "$"
    unit[c] = 10 ^ dec[c]
  }
  row = row "$"
  for (k = 1; k <= nat; k++) {
    p = at[k]
    gsub(/\./, "\\.", p)
    at_re[k] = "^" blank p blank "$"
    at_value[k] = at[k] + 0
  }
  n_ok = 0
  cur = ""
}
FNR == 1 {
  if (cur != "") table_end()
  file = FILENAME
  cur = file
  sub(/\.csv$/, "", cur)
  sub(/\r$/, "")
  good = ($0 == HEADER)
  rows = 0
  for (c = 2; c <= 4; c++) { best_inf[c] = 0; best_row[c] = 0 }
  for (k = 1; k <= nat; k++) at_row[k] = 0
  next
}
good {
  rows++
  if (NF != COLS || rows > ROWS) { good = 0; undo(rows - 1); next }
  # The fields are added to the job's sums as they come; a table that turns
  # out not whole is taken out again (undo).
  base = (rows - 1) * COLS
  if ($0 ~ row) {
    # Numbers only, as rspec writes them: the quick way.
    for (c = 1; c <= COLS; c++) sum[base + c] += $c
    for (c = 2; c <= 4; c++)
      if (!best_inf[c] && (best_row[c] == 0 || $c + 0 > best[c])) {
        best[c] = $c + 0; best_row[c] = rows; best_text[c] = $c; best_period[c] = $1
      }
  } else {
    # A field is a number or asterisks (too large to print); anything else
    # (nan, inf, a garbled cell) means the table holds no spectrum.
    for (c = 1; c <= COLS; c++)
      if ($c !~ number[c] && $c != NOVALUE) { good = 0; undo(rows - 1); next }
    for (c = 1; c <= COLS; c++)
      if ($c ~ number[c]) sum[base + c] += $c
      else novalue[base + c]++
    # The peaks: an asterisk field is above any number (the first one
    # wins), a field without a number is one unit below zero.
    for (c = 2; c <= 4; c++) {
      if (best_inf[c]) continue
      if ($c == NOVALUE) {
        best_inf[c] = 1; best_text[c] = $c; best_period[c] = $1
        continue
      }
      v = ($c ~ number[c]) ? $c + 0 : -1 / unit[c]
      if (best_row[c] == 0 || v > best[c]) {
        best[c] = v; best_row[c] = rows; best_text[c] = $c; best_period[c] = $1
      }
    }
  }
  p = $1 + 0
  for (k = 1; k <= nat; k++)
    if (!at_row[k] && p == at_value[k] && $1 ~ at_re[k]) {
      at_row[k] = rows
      for (c = 2; c <= 4; c++) at_text[k, c] = $c
    }
}
# Take the first N rows of the current table out of the sums again.
function undo(n,    line, f, r, c, base, plain) {
  if (n <= 0) return
  getline line < file                   # the header
  for (r = 1; r <= n && (getline line < file) > 0; r++) {
    split(line, f, ",")
    base = (r - 1) * COLS
    plain = (line ~ row)
    for (c = 1; c <= COLS; c++)
      if (plain || f[c] ~ number[c]) sum[base + c] -= f[c]
      else novalue[base + c]--
  }
  close(file)
}
END {
  if (cur != "") table_end()
  printf "%s\n", members > (OUT ".tmp")
  for (r = 0; r < ROWS; r++) {
    line = ""
    for (c = 1; c <= COLS; c++) {
      i = r * COLS + c
      cell = novalue[i] > 0 ? "*" : sprintf("%.0f", sum[i] * unit[c])
      line = line (c > 1 ? "," : "") cell
    }
    printf "%s\n", line > (OUT ".tmp")
  }
  close(OUT ".tmp")
}
function strip(t) { gsub(/^[ \t\r\n\f\v]+|[ \t\r\n\f\v]+$/, "", t); return t }
function bad(n) {
  undo(n)
  printf "S\t%s\tbad\n", cur
  fflush()
}
function table_end(    c, k, n, out, con, line, parts) {
  if (good && rows != ROWS) undo(rows)
  if (!good || rows != ROWS) {
    printf "S\t%s\tbad\n", cur
    fflush()
    return
  }
  con = ""
  while ((getline line < (cur ".con")) > 0) con = con line "\n"
  close(cur ".con")
  # Only the echo of a record with a spectrum (two samples or more, an
  # interval above zero) makes the table count; the batch says why not.
  if (!match(con, /nn and DT=[ \t\n\r\f\v]*[^ \t\n\r\f\v]+[ \t\n\r\f\v]+[^ \t\n\r\f\v]+/)) {
    bad(rows)
    return
  }
  n = split(strip(substr(con, RSTART + 10, RLENGTH - 10)), parts, /[ \t\n\r\f\v]+/)
  if (parts[1] !~ /^[0-9]+$/ || parts[1] + 0 < 2 || !(parts[2] + 0 > 0)) {
    bad(rows)
    return
  }
  out = "S\t" cur "\tok\t" parts[1] "\t" parts[2]
  for (c = 2; c <= 4; c++) {
    if (!best_inf[c] && best[c] < 0) out = out "\t\t"
    else out = out "\t" strip(best_text[c]) "\t" strip(best_period[c])
    for (k = 1; k <= nat; k++)
      if (at_row[k]) out = out "\t" strip(at_text[k, c])
  }
  printf "%s\n", out
  fflush()
  members = members (n_ok++ ? " " : "") cur
}
