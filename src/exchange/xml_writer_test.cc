/*
 * Holds the XML writer to its exact output, blanks and line feeds included. Whole bodies from
 * writeBody() are compared with literal text, appendBody() is checked against writeBody() and
 * bodySize(), and a table runs single values through appendEscaped() and escapedSize(). Since
 * sizing and writing are separate passes over the same data, the tests compare both with the
 * expected text.
 */
#include "exchange/xml_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace feedbridge::exchange {
namespace {

// The count is passed as text because the writer copies DataNum from the head and does not count
// the records; a test has to keep the two in step itself.
XMLHead exportHead(const std::string& type, const std::string& count) {
  XMLHead head;
  head.SystemCode = "TMR";
  head.MappingID = "F001";
  head.Type = type;
  head.FarmCode = "F001";
  head.DataNum = count;
  head.Version = "3";
  return head;
}

// Ends before DataNum so that a test can add its own count, but Type is fixed, so it fits only
// heads made with "TMRDataResi".
const char kHeadLines[] =
    "      <Head>\n"
    "          <SystemCode>TMR</SystemCode>\n"
    "          <MappingID>F001</MappingID>\n"
    "          <Type>TMRDataResi</Type>\n"
    "          <FarmCode>F001</FarmCode>\n";

TEST(XmlWriterTest, NoRecords) {
  DataXML doc;
  doc.Head = exportHead("TMRData", "0");
  EXPECT_EQ(writeBody(doc),
            "  <DataXML>\n"
            "      <Head>\n"
            "          <SystemCode>TMR</SystemCode>\n"
            "          <MappingID>F001</MappingID>\n"
            "          <Type>TMRData</Type>\n"
            "          <FarmCode>F001</FarmCode>\n"
            "          <DataNum>0</DataNum>\n"
            "          <Version>3</Version>\n"
            "      </Head>\n"
            "  </DataXML>");
}

TEST(XmlWriterTest, TwoRecords) {
  DataXMLResi doc;
  doc.Head = exportHead("TMRDataResi", "2");
  XMLRecordResi first;
  first.FarmCode = "F001";
  first.FeedDate = "2021-01-05";
  first.ResiDate = "2021-01-04";
  first.BarName = "1号舍";
  first.ResiWeight = "12.5";
  doc.Record.push_back(first);
  XMLRecordResi second;
  // Sets just two fields; the others must still appear as empty elements in their declared places.
  second.FarmCode = "F001";
  second.UserName = "a&b";
  doc.Record.push_back(second);
  // The std::string is needed to start the chain, as two C strings cannot be joined with +.
  EXPECT_EQ(writeBody(doc), std::string("  <DataXML>\n") + kHeadLines +
                                "          <DataNum>2</DataNum>\n"
                                "          <Version>3</Version>\n"
                                "      </Head>\n"
                                "      <Record>\n"
                                "          <FarmCode>F001</FarmCode>\n"
                                "          <FeedDate>2021-01-05</FeedDate>\n"
                                "          <ResiDate>2021-01-04</ResiDate>\n"
                                "          <BarName>1号舍</BarName>\n"
                                "          <GroupTypeCode></GroupTypeCode>\n"
                                "          <GroupTypeName></GroupTypeName>\n"
                                "          <ResiWeight>12.5</ResiWeight>\n"
                                "          <ResiGroupTypeCode></ResiGroupTypeCode>\n"
                                "          <ResiGroupTypeName></ResiGroupTypeName>\n"
                                "          <FDate></FDate>\n"
                                "          <DStatus></DStatus>\n"
                                "          <UserName></UserName>\n"
                                "          <UserTrueName></UserTrueName>\n"
                                "      </Record>\n"
                                "      <Record>\n"
                                "          <FarmCode>F001</FarmCode>\n"
                                "          <FeedDate></FeedDate>\n"
                                "          <ResiDate></ResiDate>\n"
                                "          <BarName></BarName>\n"
                                "          <GroupTypeCode></GroupTypeCode>\n"
                                "          <GroupTypeName></GroupTypeName>\n"
                                "          <ResiWeight></ResiWeight>\n"
                                "          <ResiGroupTypeCode></ResiGroupTypeCode>\n"
                                "          <ResiGroupTypeName></ResiGroupTypeName>\n"
                                "          <FDate></FDate>\n"
                                "          <DStatus></DStatus>\n"
                                "          <UserName>a&amp;b</UserName>\n"
                                "          <UserTrueName></UserTrueName>\n"
                                "      </Record>\n"
                                "  </DataXML>");
}

TEST(XmlWriterTest, ImportDocumentsLeaveOutInternalFields) {
  Senddatafeed doc;
  doc.Record.emplace_back();
  // Filled on purpose: left empty, the field would not show whether its value can leak into the
  // output.
  doc.Record.back().getDate = "2021-01-05";
  doc.Record.back().FeedCode = "A";
  const std::string body = writeBody(doc);
  EXPECT_EQ(body.find("getDate"), std::string::npos);
  EXPECT_EQ(body.find("getTime"), std::string::npos);
  // The line feeds on both sides prove that the element has a line to itself, at the indent of a
  // field.
  EXPECT_NE(body.find("\n          <FeedCode>A</FeedCode>\n"), std::string::npos);
}

TEST(XmlWriterTest, AppendAfterDeclaration) {
  DataXML doc;
  doc.Head = exportHead("TMRData", "0");
  std::string file(kDeclaration);
  appendBody(doc, &file);
  EXPECT_EQ(file, std::string(kDeclaration) + writeBody(doc));
  // appendBody() must leave what the string already held in place and grow it by exactly
  // bodySize().
  EXPECT_EQ(file.size(), kDeclaration.size() + bodySize(doc));
  // The body ends with the root's end tag, with no line feed after it.
  EXPECT_EQ(file.back(), '>');
}

TEST(XmlWriterTest, Escaping) {
  // Invalid bytes are replaced one by one, disallowed characters as a whole: the cut-off sequence
  // E2 82 gives two U+FFFD before the z, while U+FFFE, three well-formed bytes, gives one. The
  // zero-byte row passes a length of 3, as the string would otherwise end after the a, and splits
  // its expected text because b is a hex digit and would join the escape before it.
  static const struct {
    const char* name;
    std::string value;
    std::string written;
  } kCases[] = {
      {"plain", "abc 123", "abc 123"},
      {"empty", "", ""},
      {"ampersand", "a&b", "a&amp;b"},
      {"less", "<", "&lt;"},
      {"greater", ">", "&gt;"},
      {"double quote", "\"", "&#34;"},
      {"single quote", "it's", "it&#39;s"},
      {"tab", "\t", "&#x9;"},
      {"line feed", "a\nb", "a&#xA;b"},
      {"carriage return", "\r\n", "&#xD;&#xA;"},
      {"zero byte", std::string("a\0b", 3),
       "a\xEF\xBF\xBD"
       "b"},
      {"other control", "\x01\x1F", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"delete kept", "\x7F", "\x7F"},
      {"non-ASCII kept", "中文é", "中文é"},
      {"valid U+FFFD kept", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"U+FFFE", "\xEF\xBF\xBE", "\xEF\xBF\xBD"},
      {"U+FFFF", "\xEF\xBF\xBF", "\xEF\xBF\xBD"},
      {"lone continuation", "a\x80z", "a\xEF\xBF\xBDz"},
      {"invalid byte", "\xFF", "\xEF\xBF\xBD"},
      {"truncated sequence", "\xE2\x82z", "\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"truncated at end", "\xE4\xB8", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong", "\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"four-byte kept", "\xF0\x9F\x90\x84", "\xF0\x9F\x90\x84"},
      {"GBK bytes", "\xD6\xD0\xCE\xC4", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : kCases) {
    // Starts non-empty to show that the escaped text goes behind existing content.
    std::string out = "x";
    appendEscaped(c.value, &out);
    EXPECT_EQ(out, "x" + c.written) << c.name;
    // A size too small would let writeEscaped() run past the room made for it; one too large would
    // leave zero bytes at the end.
    EXPECT_EQ(escapedSize(c.value), c.written.size()) << c.name;
  }
}

TEST(XmlWriterTest, FieldValueStaysOnOneLine) {
  XMLRecordResi record;
  record.BarName = "two\nlines";
  DataXMLResi doc;
  doc.Record.push_back(record);
  // A raw line feed in the value would split the element over two lines; as &#xA; it stays on one,
  // and an XML reader turns it back into a line feed.
  EXPECT_NE(writeBody(doc).find("\n          <BarName>two&#xA;lines</BarName>\n"),
            std::string::npos);
}

}  // namespace
}  // namespace feedbridge::exchange
