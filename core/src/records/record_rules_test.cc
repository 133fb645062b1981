/*
 * Tests the record field rules by building one passing record of each business type and then
 * changing a single field at a time. Each rule row first sets a value that must pass and then a
 * near miss that must yield exactly one expected problem from recordProblems. All problems are
 * joined into one string, so a near miss that broke two rules, or none, fails the row. A last test
 * checks that the schema's own day check gives the same answer as the calendar's reader over a
 * grid of years, months and days and a few malformed texts.
 */
#include "records/record_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "folian/time/dates.h"
#include "records/schema.h"
#include "records/test_fixtures.h"

namespace folian::records {
namespace {

using testing::parseOrDie;
using testing::rec;

// A record of each business type with every required field, passing.
json::Value baseRecord(const std::string& type) {
  // Types are matched in turn and anything unmatched falls through to the series record, so a
  // misspelled type in a test row quietly gets a series record rather than an error.
  if (type == "invoice")
    return rec("invoice:i", "invoice",
               R"("number":null,"year":2026,"status":"draft","issueDate":"2026-03-01","dueDate":"2026-03-08",)"
               R"("lines":[{"desc":"Design","qty":2,"unit":"h","price":5000}],"category":"Design & consulting",)"
               R"("billTo":"org:acme","printedParty":null,"payments":[],"reminded":null)");
  if (type == "bill")
    return rec("bill:b", "bill",
               R"("kind":"Water","place":"place:flat","period":"2026-02","amount":null,"status":"missing",)"
               R"("split":"none","shares":[],"payments":[])");
  if (type == "stay")
    return rec("stay:s", "stay",
               R"("kind":"airbnb","place":"place:flat","guest":"person:ana","start":"2026-07-01","end":"2026-07-05")");
  if (type == "security")
    return rec("security:vwce", "security",
               R"("symbol":"VWCE","exchange":"XETRA","isin":"IE00BK5BQT80","ccy":"EUR","kind":"etf","sleeve":"core")");
  if (type == "txn")
    return rec("txn:t", "txn",
               R"("date":"2026-02-03","kind":"buy","ccy":"EUR","fx":"1","account":"Main brokerage","source":"manual")");
  return rec("series:s", "series", R"("of":"security:vwce","year":2026,"source":"ecb","points":[["2026-01-02","101.25"]])");
}

// The record with one field set to a JSON text, or removed when the text is empty.
json::Value withField(const json::Value& record, const std::string& field, const std::string& value) {
  // An empty text removes the field, so the JSON empty string cannot be written as "" here; rows
  // that need it pass the quoted literal, as in the issuer and exchange near misses.
  if (value.empty()) return json::withMember(record, field, std::nullopt);
  return json::withMember(record, field, parseOrDie(value));
}

// Joins problems with "; " only between entries: no problems give "", one problem gives just that
// problem, and two give "a; b". The tests compare against these strings.
std::string joined(const std::vector<std::string>& problems) {
  std::string out;
  for (const std::string& p : problems) out += (out.empty() ? "" : "; ") + p;
  return out;
}

// Every base record must pass on its own, or each good check in the rule table for that type would
// report the base's problems instead of the row's.
TEST(BusinessRules, BaseRecordsPass) {
  for (const char* type : {"invoice", "bill", "stay", "security", "txn", "series"})
    EXPECT_EQ(joined(recordProblems(baseRecord(type))), "") << type;
}

// One row per rule: a value that passes and a near miss with its problem
// (an empty bad value removes the field).
TEST(BusinessRules, EachRulePassesItsValueAndRefusesTheNearMiss) {
  // One row per rule: the record type, the field to replace, a passing JSON text, a failing JSON
  // text (empty to remove the field) and the full expected problem with its dotted path.
  struct Case {
    std::string type, field, good, bad, problem;
  };
  // Shared text for the whole-number range message, appended after each field name in rows for
  // money amounts such as bill.amount and stay.net.
  const std::string cents = "must be a whole number from -9007199254740991 to 9007199254740991";
  // Builds a JSON string literal of n copies of c, so quoted(3, 'x') gives "xxx" with its quotes.
  // It is used to sit exactly on and one past a length limit, e.g. 60 and 61 characters for
  // sector.
  auto quoted = [](std::size_t n, char c) { return "\"" + std::string(n, c) + "\""; };
  // Good values often sit on the edge of a range and bad values just past it: year 2100 passes and
  // 2101 fails, a 20-character symbol passes and 21 fails. Some rows add optional fields missing
  // from the base, such as invoice.stay, servicePeriod and internalNote. Others show that null is
  // allowed, as for invoice.number and security.isin. Nested paths such as lines.0.qty and
  // shares.0.requested show that problems inside lists carry the item index.
  const Case cases[] = {
      // invoice
      {"invoice", "number", "12", "0", "number: must be a whole number, 1 or more"},
      {"invoice", "number", "null", "1.5", "number: must be a whole number, 1 or more"},
      {"invoice", "year", "2100", "2101", "year: must be a whole number from 2000 to 2100"},
      {"invoice", "status", R"("void")", R"("paid")", "status: must be one of draft, scheduled, issued, void"},
      {"invoice", "issueDate", R"("2028-02-29")", R"("2026-02-29")", "issueDate: must be a day (YYYY-MM-DD)"},
      {"invoice", "dueDate", R"("2026-03-31")", "", "dueDate: is required"},
      {"invoice", "lines", R"([{"qty":1,"price":-500}])", "[]", "lines: must have at least one line"},
      {"invoice", "lines", R"([{"qty":0.5,"price":100}])", R"([{"qty":"1","price":100}])", "lines.0.qty: must be a number"},
      {"invoice", "lines", R"([{"qty":1,"price":100,"sub":"March"}])", R"([{"qty":1,"price":99.5}])",
       "lines.0.price: must be a whole number from -9007199254740991 to 9007199254740991"},
      {"invoice", "category", R"("Rent")", "5", "category: must be text"},
      {"invoice", "billTo", R"("person:ana")", R"("Ana")", "billTo: must be a record identifier"},
      {"invoice", "stay", R"("stay:s")", "null", "stay: must be a record identifier"},
      {"invoice", "printedParty", R"({"name":"Acme","address":"Main 1"})", R"({"name":"Acme"})",
       "printedParty.address: is required"},
      {"invoice", "payments", R"([{"id":"p1","date":null,"amount":5000,"imported":true,"note":"bank"}])",
       R"([{"id":"p1","date":"2026-03-02","amount":5000,"imported":false}])", "payments.0.imported: must be true when present"},
      {"invoice", "payments", R"([{"id":"p1","date":"2026-03-02","amount":-100,"reference":"SI00 1"}])",
       R"([{"id":"p1","date":"2026-03-02"}])", "payments.0.amount: is required"},
      {"invoice", "reminded", R"("2026-03-10T09:00")", R"("soon")", "reminded: must be a date or a date and time"},
      {"invoice", "servicePeriod", R"({"from":"2026-02-01","to":"2026-02-28"})", R"({"from":"2026-02-01"})",
       "servicePeriod.to: is required"},
      {"invoice", "internalNote", R"("call first")", "5", "internalNote: must be text"},
      // bill
      {"bill", "kind", R"("Tourist tax")", R"("Gas")", "kind: must be one of Water, Electricity, Trash, Heating, Tourist tax, Other"},
      {"bill", "place", R"("place:flat")", "", "place: is required"},
      {"bill", "issuer", R"("org:utility")", R"("")", "issuer: must be a record identifier"},
      {"bill", "period", R"({"to":"2026-02-28"})", R"("2026-13")", "period: must be a month (YYYY-MM) or a period"},
      {"bill", "period", R"({"from":"2026-01-01","to":"2026-02-28"})", R"({"from":"2026-01-01"})", "period.to: is required"},
      {"bill", "amount", "12345", "12.5", "amount: " + cents},
      {"bill", "dueDate", R"("2026-03-15")", R"("15. 3. 2026")", "dueDate: must be a day (YYYY-MM-DD)"},
      {"bill", "status", R"("paid")", R"("overdue")", "status: must be one of missing, unpaid, paid, none"},
      {"bill", "split", R"("readings")", R"("even")", "split: must be one of none, tenant, readings"},
      {"bill", "shares",
       R"([{"person":"person:ana","basis":"half","value":0.5,"amount":2500,"payments":[],"requested":null}])",
       R"([{"person":"person:ana","basis":"half","value":0.5,"amount":2500,"payments":[]}])", "shares.0.requested: is required"},
      {"bill", "shares",
       R"([{"person":"person:ana","basis":"m3","value":12,"amount":0,"payments":[],"requested":"2026-03-01"}])",
       R"([{"person":"ana","basis":"m3","value":12,"amount":0,"payments":[],"requested":null}])",
       "shares.0.person: must be a record identifier"},
      {"bill", "payments", R"([{"id":"x","date":null,"amount":1}])", R"([{"id":"x","date":"March","amount":1}])",
       "payments.0.date: must be a day (YYYY-MM-DD)"},
      {"bill", "eTurizem", R"("Differs")", R"("differs")", "eTurizem: must be one of Not submitted, Submitted, Differs"},
      // stay
      {"stay", "kind", R"("lease")", R"("hotel")", "kind: must be one of airbnb, direct, lease"},
      {"stay", "guest", R"("person:bo")", "null", "guest: must be a record identifier"},
      {"stay", "start", R"("2026-06-30")", R"("2026-7-1")", "start: must be a day (YYYY-MM-DD)"},
      {"stay", "end", R"("2026-07-02")", R"("2026-07-01")", "end: must be after the check-in day"},
      {"stay", "end", R"("2026-08-01")", R"("2026-06-30")", "end: must be after the check-in day"},
      {"stay", "net", "-1000", R"("100,00")", "net: " + cents},
      {"stay", "adults", "2", R"("2")", "adults: must be a number"},
      {"stay", "guests", R"(["person:ana","person:bo"])", R"("person:ana")", "guests: must be a list of record identifiers"},
      {"stay", "billedTo", R"("org:acme")", R"(["org:acme"])", "billedTo: must be a record identifier"},
      // security
      {"security", "symbol", R"("ABCDEFGHIJKLMNOPQRST")", R"("ABCDEFGHIJKLMNOPQRSTU")", "symbol: must have 1 to 20 characters"},
      {"security", "exchange", R"("X")", R"("")", "exchange: must have 1 to 20 characters"},
      {"security", "isin", "null", R"("IE00BK5BQT8X")", "isin: must be an ISIN (two letters, nine letters or digits, a digit)"},
      {"security", "isin", R"("US0378331005")", R"("us0378331005")", "isin: must be an ISIN (two letters, nine letters or digits, a digit)"},
      {"security", "ccy", R"("USD")", R"("usd")", "ccy: must be a currency (three capital letters)"},
      {"security", "kind", R"("bond")", R"("crypto")", "kind: must be one of etf, stock, fund, bond"},
      {"security", "sleeve", R"("satellite")", R"("Core")", "sleeve: must be one of core, satellite"},
      {"security", "ter", R"("0.22")", R"("0,22")", "ter: must be a decimal written as text (e.g. 12.5)"},
      {"security", "ter", R"("-123456789012345.123456")", R"("1.1234567")", "ter: must be a decimal written as text (e.g. 12.5)"},
      {"security", "dist", R"("acc")", R"("accumulating")", "dist: must be one of acc, dist"},
      {"security", "domicile", R"("Ireland")", quoted(41, 'x'), "domicile: must have 0 to 40 characters"},
      {"security", "sector", quoted(60, 'x'), quoted(61, 'x'),
       "sector: must have 0 to 60 characters"},
      // txn
      {"txn", "date", R"("2026-02-03")", R"("2026-02-03T10:00")", "date: must be a day (YYYY-MM-DD)"},
      {"txn", "kind", R"("withdrawal")", R"("transfer")",
       "kind: must be one of buy, sell, div, wht, fee, interest, deposit, withdrawal, split"},
      {"txn", "security", R"("security:vwce")", R"("VWCE")", "security: must be a record identifier"},
      {"txn", "qty", R"("-3.5")", R"("3.1234567")", "qty: must be a decimal written as text (e.g. 12.5)"},
      {"txn", "amount", R"("1234.56")", "1234.56", "amount: must be a decimal written as text (e.g. 12.5)"},
      {"txn", "ccy", R"("CHF")", R"("EURO")", "ccy: must be a currency (three capital letters)"},
      {"txn", "fx", R"("123456789.12345678")", R"("1234567890")", "fx: must be a rate written as text, up to 9 digits and 8 decimals"},
      {"txn", "fx", R"("1.0845")", R"("-1.0845")", "fx: must be a rate written as text, up to 9 digits and 8 decimals"},
      {"txn", "ratio", R"("123456:1")", R"("1234567:1")", "ratio: must be a ratio like 2:1"},
      {"txn", "account", R"("IBKR main")", R"("U1234567")", "account: is an account id, not a label (W-INV-2)"},
      {"txn", "account", R"("U12345")", R"("Broker F123456789 old")", "account: is an account id, not a label (W-INV-2)"},
      {"txn", "account", R"("XU1234567")", R"("main/U7654321")", "account: is an account id, not a label (W-INV-2)"},
      {"txn", "account", R"("U1234567890")", R"("")", "account: must have 1 to 40 characters"},
      {"txn", "source", R"("ibkr")", R"("broker")", "source: must be one of manual, ibkr, demo"},
      {"txn", "ext", R"("ibkr:ABC_1.2-3")", R"("ibkr:")", "ext: must be ibkr: and 1 to 64 letters, digits, _, . or -"},
      {"txn", "ext", R"("ibkr:a")", R"("ibkr:a b")", "ext: must be ibkr: and 1 to 64 letters, digits, _, . or -"},
      {"txn", "importId", quoted(80, 'i'), quoted(81, 'i'),
       "importId: must have 0 to 80 characters"},
      // series
      {"series", "of", R"("fx:USD")", R"("fx:usd")", "of: must be a security, or fx: and a currency"},
      {"series", "of", R"("security:x")", R"("person:ana")", "of: must be a security, or fx: and a currency"},
      {"series", "year", "1900", "3000", "year: must be a whole number from 1900 to 2999"},
      {"series", "source", R"("eodhd")", R"("yahoo")", "source: must be one of ibkr, ecb, eodhd, manual, demo"},
      {"series", "points", R"([["2026-01-02","1.12345678"],["2026-01-03","-2"]])", R"([["2026-01-02",1.1]])",
       "points.0: must be a day and a decimal written as text"},
      {"series", "points", "[]", R"([["2026-01-02","1"],["2026-01-32","1"]])", "points.1: must be a day and a decimal written as text"},
  };
  // Each row starts again from a fresh baseRecord, so a field changed for one row never carries
  // into the next.
  for (const Case& c : cases) {
    // Labels any failure with type, field and bad value, since several rows share a field (four
    // rows for txn.account, two for invoice.lines) and need the value to tell them apart.
    SCOPED_TRACE(c.type + "." + c.field + " " + c.bad);
    json::Value base = baseRecord(c.type);
    // The good value must give no problem at all. The streamed text shows which value failed when
    // the joined problems are not empty.
    EXPECT_EQ(joined(recordProblems(withField(base, c.field, c.good))), "") << c.good;
    // The bad value must give this one exact problem, path prefix included. An extra problem from
    // the same change adds "; " and a second message, so the row fails.
    EXPECT_EQ(joined(recordProblems(withField(base, c.field, c.bad))), c.problem);
  }
}

// The field rules read days with their own quick check; it agrees with the
// calendar's reader on every day and near miss of years around the leap rules.
TEST(BusinessRules, DayCheckAgreesWithTheCalendar) {
  // The years cover the leap rules: 2000 and 2400 are divisible by 400, 1900 and 2100 only by 100,
  // and 2024 only by 4. Year 0 and 9999 sit at the ends of four digits. Months 0 and 13 and days 0
  // and 32 lie just outside the valid ranges. That gives 11 × 14 × 33 = 5082 texts checked.
  for (int year : {0, 4, 100, 1582, 1900, 2000, 2024, 2026, 2100, 2400, 9999})
    for (int month = 0; month <= 13; ++month)
      for (int day = 0; day <= 32; ++day) {
        // "%04d-%02d-%02d" with these years, months and days writes 10 characters plus the
        // terminator, which fits in 16.
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
        EXPECT_EQ(schema::isDay(text), time::isDay(text)) << text;
      }
  // Malformed shapes the grid cannot produce: a one-digit month or day, slashes, a trailing T, a
  // sign in the year, a letter in the month, and empty text. The test only requires the two
  // readers to agree on each of these; it does not state whether they accept them.
  for (const char* text : {"2026-1-01", "2026-01-1", "2026/01/01", "2026-01-01T", "+026-01-01", "2026-0a-01", ""})
    EXPECT_EQ(schema::isDay(text), time::isDay(text)) << text;
}

}  // namespace
}  // namespace folian::records
