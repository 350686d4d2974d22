// COSMOS Volume 1 and 2: one or more blocks, each a text header whose first
// line gives the number of text lines, the integer header, the real header,
// the comment lines, a line with the number of points and the values'
// Fortran format, the values, and a line "End-of-data ...". A file may hold
// several channels and, after each acceleration block, its velocity and
// displacement blocks; only acceleration blocks are used.
#include <cmath>
#include <cstdlib>

#include "import/formats.h"
#include "import/numtext.h"

namespace import {

namespace {

// The unit codes of integer header value 3.
bool unit_of_code(long long code, unit& u) {
  switch (code) {
    case 2: u = unit::g; return true;
    case 4: case 10: u = unit::gal; return true;
    case 11: u = unit::mg; return true;
    default: return false;
  }
}

// The first integer of a line ("   19200 acceleration pts, ...").
bool leading_count(const std::string& line, long long& n) {
  std::string t = trim(line);
  size_t e = t.find_first_of(" \t");
  return parse_int(t.substr(0, e), n) && n >= 0;
}

// The Fortran format after "Format=" on a line.
bool format_on(const std::string& line, fortran_format& fmt) {
  std::string u = upper(line);
  size_t at = u.find("FORMAT=");
  if (at == std::string::npos) return false;
  size_t open = u.find('(', at), close = u.find(')', at);
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  return parse_format(u.substr(open, close - open + 1), fmt);
}

bool end_of_data(const std::string& line) {
  return upper(trim(line)).rfind("END-OF-DATA", 0) == 0;
}

// The no-data values a block's text lines declare:
// "...unknown/unspecified:   -999, -999.00".
struct nodata {
  bool given = false;
  long long integer = 0;
  double real = 0;
  bool int_is(long long v) const { return given && v == integer; }
  bool real_is(double v) const { return given && v == real; }
};

// A header of values: a count line naming their Fortran format, then the
// values; line_of(k) is the line of value number k (from 1).
struct value_header {
  std::vector<double> values;
  int first_line = 0, per_line = 1;
  int line_of(int number) const { return first_line + (number - 1) / per_line; }
};

// A block up to its data line: the text lines, the integer and real
// headers, the comments, and the line that gives the number of points.
struct block {
  int first = 0;  // the block's first line
  nodata nd;
  std::vector<long long> ints;  // the integer header, number k at ints[k - 1]
  value_header int_header, reals;
  std::string scnl;             // the <SCNL> comment, STATION.CHANNEL.NETWORK.LOCATION
  int data_line = 0;
  long long npts = 0;
  fortran_format fmt;
};

// The first line, "... (Format v.. with N text lines)": N.
long long text_line_count(const text_file& f, int first) {
  const std::string head = upper(f.at(first));
  long long ntext = 0;
  size_t w = head.find(" WITH ");
  if (head.find("(FORMAT V") == std::string::npos || w == std::string::npos ||
      !parse_int(trim(head.substr(w + 6, head.find("TEXT LINES") - w - 6)), ntext) || ntext < 1)
    f.refuse(first, "expected a block's first line \"... (Format v.. with N text lines)\"");
  if (ntext > f.count() - first + 1)
    f.refuse(f.count(), "the file ends inside the " + std::to_string(ntext) + " text lines");
  return ntext;
}

nodata nodata_values(const text_file& f, int first, long long ntext) {
  nodata nd;
  for (int n = first; n < first + ntext; ++n) {
    const std::string& t = f.at(n);
    if (upper(t).find("UNSPECIFIED") == std::string::npos) continue;
    size_t colon = t.rfind(':');
    size_t comma = t.find(',', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || comma == std::string::npos ||
        !parse_int(t.substr(colon + 1, comma - colon - 1), nd.integer) ||
        !parse_real(t.substr(comma + 1), nd.real))
      f.refuse(n, "cannot read the no-data values");
    nd.given = true;
  }
  return nd;
}

// The header whose count line is `line`, of at least `want` values; `line`
// moves past it.
value_header read_header(const text_file& f, int& line, const char* what, long long want) {
  long long n;
  fortran_format fmt;
  if (!leading_count(f.at(line), n) || !format_on(f.at(line), fmt))
    f.refuse(line, std::string("expected the ") + what + " header line (count and Format=)");
  if (n < want)
    f.refuse(line, std::string(what) + " header: " + std::to_string(n) + " values, " + std::to_string(want) +
                       " needed");
  value_header h;
  h.first_line = line + 1;
  h.per_line = fmt.per_line;
  line = read_values(f, line + 1, n, {fmt.per_line, fmt.width, fmt.decimals}, h.values);
  return h;
}

// The comment lines after the count line `line`: each starts with "|"; the
// first <SCNL> comment is kept. Returns the line after them.
int read_comments(const text_file& f, int line, std::string& scnl) {
  long long ncomments;
  if (!leading_count(f.at(line), ncomments) || upper(f.at(line)).find("COMMENT") == std::string::npos)
    f.refuse(line, "expected the comment count line");
  for (long long k = 0; k < ncomments; ++k) {
    int n = line + 1 + static_cast<int>(k);
    if (n > f.count()) f.refuse(f.count(), "the file ends inside the comment lines");
    const std::string& t = f.at(n);
    if (t.empty() || t[0] != '|') f.refuse(n, "a comment line that does not start with |");
    if (size_t s = t.find("<SCNL>"); s != std::string::npos && scnl.empty()) scnl = trim(t.substr(s + 6));
  }
  return line + 1 + static_cast<int>(ncomments);
}

block read_block_head(const text_file& f, int first) {
  block b;
  b.first = first;
  const long long ntext = text_line_count(f, first);
  b.nd = nodata_values(f, first, ntext);
  int line = static_cast<int>(first + ntext);
  b.int_header = read_header(f, line, "integer", 100);
  // Whole numbers of a sane size only: they become dates, codes and counts.
  for (size_t k = 0; k < b.int_header.values.size(); ++k) {
    const double v = b.int_header.values[k];
    if (!(std::fabs(v) < 1e9) || v != std::trunc(v))
      f.refuse(b.int_header.line_of(static_cast<int>(k) + 1),
               "integer header value " + std::to_string(k + 1) + " is no integer of at most 9 digits");
  }
  b.ints.assign(b.int_header.values.begin(), b.int_header.values.end());
  b.reals = read_header(f, line, "real", 100);
  b.data_line = read_comments(f, line, b.scnl);
  if (!leading_count(f.at(b.data_line), b.npts) || !format_on(f.at(b.data_line), b.fmt))
    f.refuse(b.data_line, "expected the data line (number of points and Format=)");
  return b;
}

// The line after a block that is not used: its End-of-data line's next.
int skip_block(const text_file& f, const block& b) {
  int n = b.data_line + 1;
  while (n <= f.count() && !end_of_data(f.at(n))) ++n;
  if (n > f.count()) f.refuse(b.data_line, "no End-of-data line after this block");
  return n + 1;
}

// The unit (integer value 3) and the interval (real value 62, in ms).
void unit_and_interval(const text_file& f, const block& b, channel& c) {
  const long long code = b.ints[2];
  if (code == 50)
    f.refuse(b.int_header.line_of(3), "the samples are counts (unit code 50): a record in physical units is needed");
  if (!unit_of_code(code, c.u))
    f.refuse(b.int_header.line_of(3), "unit code " + std::to_string(code) + " is not an acceleration unit");
  const double ms = b.reals.values[61];
  c.dt_line = b.reals.line_of(62);
  if (b.nd.real_is(ms) || !(ms > 0) || !std::isfinite(ms))
    f.refuse(c.dt_line, "no sampling interval (real header value 62, in milliseconds)");
  c.dt = ms / 1000.0;
}

// The start: year, day of the year, month, day, hour, minute (integer values
// 40 to 45); the second is real value 30. None where a part is unknown.
void start_time(const block& b, channel& c) {
  const long long year = b.ints[39], jday = b.ints[40], month = b.ints[41], day = b.ints[42];
  const long long hour = b.ints[43], minute = b.ints[44];
  const double second = b.reals.values[29];
  auto known = [&b](long long v) { return !b.nd.int_is(v); };
  if (!known(year) || !known(hour) || !known(minute) || b.nd.real_is(second)) return;
  if (known(month) && known(day) && month >= 1 && month <= 12) {
    c.has_start = true;
    c.start_day = civil_day(year, static_cast<int>(month), static_cast<int>(day));
  } else if (known(jday)) {
    c.has_start = true;
    c.start_day = civil_day(year, 1, 1) + jday - 1;
  }
  c.start_second = hour * 3600.0 + minute * 60.0 + second;
}

// The End-of-data line at `line`, where the file has one; its channel code
// ("End-of-data for Chan HNE acceleration"), or "". Returns the next line.
int end_of_block(const text_file& f, const block& b, int line, std::string& code) {
  if (line > f.count()) return line;
  if (!end_of_data(f.at(line)))
    f.refuse(line, "expected End-of-data after the " + std::to_string(b.npts) + " samples");
  std::string t = upper(f.at(line));
  if (size_t at = t.find("CHAN"); at != std::string::npos) {
    size_t from = t.find_first_not_of(" \t", at + 4);
    size_t to = from == std::string::npos ? from : t.find_first_of(" \t", from);
    if (from != std::string::npos) code = t.substr(from, to == std::string::npos ? to : to - from);
  }
  return line + 1;
}

// The component: the channel code of the <SCNL> comment, else of the
// End-of-data line; the azimuth (integer value 54; 400 up, 401 down) marks
// it vertical or horizontal and names it where no code does.
void name_channel(const text_file& f, const block& b, std::string code, channel& c) {
  if (!b.scnl.empty()) {
    size_t dot = b.scnl.find('.');
    size_t dot2 = dot == std::string::npos ? dot : b.scnl.find('.', dot + 1);
    if (dot2 != std::string::npos) code = upper(b.scnl.substr(dot + 1, dot2 - dot - 1));
  }
  const long long azimuth = b.ints[53];
  const bool known = !b.nd.int_is(azimuth);
  bool named = !code.empty() && !std::isdigit(static_cast<unsigned char>(code[0])) &&
               name_component(code, c.label, c.vertical);
  if (known && (azimuth == 400 || azimuth == 401)) {
    c.vertical = true;
    if (!named) c.label = azimuth == 400 ? "UP" : "DOWN";
    named = true;
  } else if (known && azimuth >= 0 && azimuth <= 360) {
    c.vertical = false;
    if (!named) c.label = "H" + std::to_string(azimuth);
    named = true;
  }
  if (!named) f.refuse(b.int_header.line_of(54), "cannot tell the component: no channel code and no azimuth");
}

// An acceleration block from its data line on; `line` moves past it.
channel read_acceleration(const text_file& f, const block& b, int& line) {
  channel c;
  c.file = f.name;
  c.line = b.data_line;
  // Volume 1 (integer value 1) is the acceleration as recorded.
  c.uncorrected = b.ints[0] == 1 || upper(f.at(b.first)).find("UNCORRECTED") != std::string::npos;
  unit_and_interval(f, b, c);
  start_time(b, c);
  line = read_values(f, b.data_line + 1, b.npts, {b.fmt.per_line, b.fmt.width, b.fmt.decimals}, c.values,
                     b.nd.given ? &b.nd.real : nullptr);
  std::string code;
  line = end_of_block(f, b, line, code);
  name_channel(f, b, code, c);
  return c;
}

}  // namespace

std::vector<channel> read_cosmos(const text_file& f) {
  std::vector<channel> out;
  int line = 1;
  int blocks = 0;
  for (;;) {
    while (line <= f.count() && trim(f.at(line)).empty()) ++line;
    if (line > f.count()) break;
    ++blocks;
    const block b = read_block_head(f, line);
    if (b.ints[1] != 1) {  // integer value 2: velocity, displacement, ...
      line = skip_block(f, b);
      continue;
    }
    out.push_back(read_acceleration(f, b, line));
  }
  if (blocks == 0) f.refuse(1, "an empty file");
  if (out.empty()) f.refuse(1, "no acceleration block (integer header value 2 is 1 for acceleration)");
  return out;
}

}  // namespace import
