"""The Python companions of rspec, one module per concern.

  exits         the exit statuses every companion uses
  version       the project's version, for --version
  cli           what every command shares: its argument parser, its one-line
                errors and the main() wrapper that turns them into a status
  textfile      reading a table file as lines of plain text
  periods       period lists the tools share (the nga list)
  units         the acceleration units: --unit's choices and the header words
  outfile       putting a named output file in place, whole or not at all
  rspec_table   rspec's table: layout, period grid, record capacity; read
                exactly (fixed-point integers) or as floats
  rotd_table    the table of rspec-rotd: quantity, unit, percentiles, rows
                per damping
  target_table  the target spectrum's layout, read and written
  design        design (target) spectra of the codes
  ratio         a table against a target
  scale         a suite's scale factors against a target
  plot          the gnuplot picture
  batch         many records on GNU parallel
"""
