/*
 * Turns the computed spectra and record measures into CSV text, then writes a set of named files
 * in two passes. spectra_text and measures_text build every header from the same quantity-name and
 * unit helpers, so a column's unit always matches the values under it. put_in_place first opens
 * and fills an outfile::pending for each file, then commits them in a second pass. Nothing is
 * committed until every file has been written in full.
 */
#include "rotd/output.h"

#include "outfile/outfile.h"

namespace rotd {
namespace {

const char* quantity_name(quantity q) {
  switch (q) {
    case quantity::psa: return "psa";
    case quantity::sa: return "sa";
    case quantity::psv: return "psv";
    case quantity::sv: return "sv";
    case quantity::sd: return "sd";
  }
  // Reached only for a quantity value outside the five named cases.
  return "";
}

// The unit of an acceleration, a velocity ("*s") or a displacement ("*s2").
std::string unit_text(recordfile::unit u, const char* power) {
  // With no unit given, the header says "record unit". For example, sd gives "record unit*s2".
  std::string word = u == recordfile::unit::none ? "record unit" : recordfile::unit_word(u);
  return word + power;
}

const char* power_of(quantity q) {
  switch (q) {
    case quantity::psa:
    case quantity::sa: return "";
    case quantity::psv:
    case quantity::sv: return "*s";
    case quantity::sd: return "*s2";
  }
  return "";
}

std::string number(double x) { return recordfile::double_text(x); }

// An absent value becomes an empty CSV field, so the row keeps its eight columns.
std::string optional_number(const std::optional<double>& x) { return x ? number(*x) : std::string(); }

}  // namespace

// Each quantity column is named as the quantity, then a suffix, then the unit. For psa with no
// unit, that gives "psa_h1(record unit)". A percentile of 50 adds "psa_rotd50(record unit)", using
// the same number text as the values.
std::string spectra_text(const std::vector<row>& rows, const request& r, recordfile::unit u) {
  const std::string q = quantity_name(r.q);
  const std::string tail = "(" + unit_text(u, power_of(r.q)) + ")";
  std::string out = "damping,period(s)";
  for (const char* column : {"_h1", "_h2", "_v", "_gm"}) out += "," + q + column + tail;
  for (double p : r.percentiles) out += "," + q + "_rotd" + number(p) + tail;
  out += '\n';
  for (const row& w : rows) {
    out += number(w.damping) + ',' + number(w.period);
    for (double x : {w.h1, w.h2, w.v, w.gm}) out += ',' + number(x);
    for (double x : w.rotd) out += ',' + number(x);
    out += '\n';
  }
  return out;
}

std::string measures_text(const record_measures& m, recordfile::unit u) {
  const std::string a = unit_text(u, ""), v = unit_text(u, "*s"), d = unit_text(u, "*s2");
  std::string out = "component,pga(" + a + "),pgv(" + v + "),pgd(" + d + "),arias(m/s),d5_75(s),d5_95(s),cav(" +
                    v + ")\n";
  const char* names[3] = {"h1", "h2", "v"};
  for (int c = 0; c < 3; ++c) {
    const component_measures& k = m.component[c];
    out += std::string(names[c]) + ',' + number(k.pga) + ',' + number(k.pgv) + ',' + number(k.pgd) + ',' +
           optional_number(k.arias) + ',' + optional_number(k.d5_75) + ',' + optional_number(k.d5_95) + ',' +
           number(k.cav) + '\n';
  }
  // The four empty fields stand for arias, d5_75, d5_95 and cav, which the rotd rows do not carry,
  // so every line has eight fields.
  out += "rotd50," + number(m.rotd50[0]) + ',' + number(m.rotd50[1]) + ',' + number(m.rotd50[2]) + ",,,,\n";
  out += "rotd100," + number(m.rotd100[0]) + ',' + number(m.rotd100[1]) + ',' + number(m.rotd100[2]) + ",,,,\n";
  return out;
}

// The first loop stops at the first open or write failure and sets why from that result. Commits
// run only after every file has been written.
bool put_in_place(const std::vector<output_file>& files, bool force, std::string& why) {
  // Every file complete, unnamed, before any reaches its name.
  std::vector<outfile::pending> built(files.size());
  for (size_t k = 0; k < files.size(); ++k) {
    outfile::result r = built[k].open(files[k].name, force);
    if (r.ok()) r = built[k].write(files[k].text);
    if (!r.ok()) {
      why = r.message;
      return false;
    }
  }
  // Commits follow the order of files; the first failure stops the loop and its message is
  // returned.
  for (outfile::pending& p : built) {
    if (outfile::result r = p.commit(); !r.ok()) {
      why = r.message;
      return false;
    }
  }
  return true;
}

}  // namespace rotd
