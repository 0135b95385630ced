/*
 * Pins what readDocument() and readDocumentInRuns() make of good, odd and broken XML, down to the
 * exact error text. Two tables list inputs with their outcomes; their loops read every row into a
 * fresh Feedgdailycost and turn the result into short text through filled(), recordsOf() and
 * errorText(), so that a mismatch prints readably. The document is compared after a failed read
 * too, because what was read before the error stays in it. The later tests take up the namespace
 * of the root, the other import types, textForm(), repeated reads into one document and records
 * handed on in runs.
 */
#include "exchange/xml_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "exchange/text_form.h"

namespace feedbridge::exchange {
namespace {

// "Name=value,Name=value" for the fields of a record (or head) that are not
// empty, in declared order.
template <typename Record>
std::string filled(const Record& record) {
  // The fields come from the descriptors of fields<Record>(), which pair a name with a member
  // pointer, so one template serves heads and records of different types. Values go in unescaped:
  // one that held ",Type=x" would look like a second field.
  std::string out;
  for (const auto& field : fields<Record>()) {
    const std::string& value = record.*field.member;
    // An element that is missing and one that is present but empty look the same in this form, so
    // a row cannot tell the two apart.
    if (value.empty()) continue;
    // The comma depends on what has been written, not on the position of the field, so skipped
    // fields leave no stray commas.
    if (!out.empty()) out += ',';
    out += std::string(field.name) + "=" + value;
  }
  return out;
}

// The records of a document, each as filled(), separated by " | "; an empty
// record shows as "{}".
template <typename Document>
std::string recordsOf(const Document& doc) {
  std::string out;
  for (const auto& record : doc.Record) {
    // This test for "not the first record" works because every record adds at least "{}"; out is
    // empty only before the first one.
    if (!out.empty()) out += " | ";
    const std::string one = filled(record);
    // Without the braces an empty record would vanish from the text: <Record/><Record/> gives "{}
    // | {}", while a document with no records gives "".
    out += one.empty() ? "{}" : one;
  }
  return out;
}

// Maps success to the empty string, the way the tables write "no error", whatever text() returns
// for a success.
std::string errorText(const Error& error) { return error.ok() ? "" : error.text(); }

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The imports hand the reader a buffer of 100000 bytes: the file, then zeros.
std::string importBuffer(const std::string& file) {
  std::string buffer(100000, '\0');
  // Overwrites as many zeros as the file has bytes, so the length stays at 100000 and an empty
  // file leaves nothing but zeros. A file longer than the buffer would replace it whole, with no
  // zeros behind it, and would no longer show what the import case is about.
  buffer.replace(0, file.size(), file);
  return buffer;
}

// One input with its full outcome. The last two members have defaults, so a short row still checks
// something: that the head stayed empty and that the root was accepted as DataXML.
struct ReadCase {
  const char* name;
  // Held as std::string because the importBuffer() rows contain zero bytes, at which a C string
  // would end.
  std::string input;
  std::string error;    // "" for none
  std::string records;  // as recordsOf()
  std::string head = "";
  // A row whose read fails before the root is accepted has to give "" here, since XMLName is then
  // still unset. Errors further in leave the name in place, so those rows keep the default.
  std::string root = "DataXML";  // local name of XMLName
};

const ReadCase kReadCases[] = {
    {"minimal", "<DataXML></DataXML>", "", ""},
    {"self-closing root", "<DataXML/>", "", ""},
    {"head and records",
     kDecl + "<DataXML>\n<Head><SystemCode>TMR</SystemCode><DataNum>2</DataNum></Head>\n"
             "<Record><FarmCode>F1</FarmCode><Remark>r</Remark></Record>\n"
             "<Record><GDailyCostListID>7</GDailyCostListID></Record>\n</DataXML>",
     "", "FarmCode=F1,Remark=r | GDailyCostListID=7", "SystemCode=TMR,DataNum=2"},
    {"root named Data", "<Data><Record><FarmCode>1</FarmCode></Record></Data>",
     "expected element type <DataXML> but have <Data>", "", "", ""},
    {"root in lower case", "<dataxml></dataxml>",
     "expected element type <DataXML> but have <dataxml>", "", "", ""},
    {"empty import buffer", importBuffer(""),
     "XML syntax error on line 1: illegal character code U+0000", "", "", ""},
    {"no bytes at all", "", "EOF", "", "", ""},
    {"only blanks", "  \n ", "EOF", "", "", ""},
    {"lower-case field names",
     "<DataXML><Record><feedname>x</feedname><farmcode>1</farmcode>"
     "</Record></DataXML>",
     "", "{}"},
    {"any element order",
     "<DataXML><Record><CreateDate>d</CreateDate><FarmCode>1</FarmCode>"
     "<GDailyCostListID>9</GDailyCostListID></Record></DataXML>",
     "", "GDailyCostListID=9,FarmCode=1,CreateDate=d"},
    {"blanks kept", "<DataXML><Record><Remark>  a b  </Remark></Record></DataXML>", "",
     "Remark=  a b  "},
    {"line feed kept", "<DataXML><Record><Remark>a\nb</Remark></Record></DataXML>", "",
     "Remark=a\nb"},
    {"CR LF and CR become LF", "<DataXML><Record><Remark>a\r\nb\rc\r</Remark></Record></DataXML>",
     "", "Remark=a\nb\nc\n"},
    {"getDate and getTime never read",
     "<DataXML><Record><getDate>2020-01-01</getDate><getTime>x</getTime>"
     "<FarmCode>1</FarmCode></Record></DataXML>",
     "", "FarmCode=1"},
    {"GBK declared",
     "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<DataXML><Record><FarmCode>1</FarmCode>"
     "</Record></DataXML>",
     "xml: encoding \"GBK\" declared but Decoder.CharsetReader is nil", "", "", ""},
    {"GBK bytes without declaration",
     "<DataXML>\n<Record><FarmCode>1</FarmCode></Record>\n"
     "<Record><FeedName>\xD6\xD0</FeedName></Record>\n</DataXML>",
     "XML syntax error on line 3: invalid UTF-8", "FarmCode=1"},
    {"cut inside the third record",
     "<DataXML>\n<Record><FarmCode>1</FarmCode></Record>\n"
     "<Record><FarmCode>2</FarmCode></Record>\n<Record><FarmCode>3</Farm",
     "XML syntax error on line 4: unexpected EOF", "FarmCode=1 | FarmCode=2"},
    {"cut inside a name in an import buffer",
     importBuffer("<DataXML>\n<Record><FarmCode>1</FarmCode></Record>\n<Record><Farm"),
     "XML syntax error on line 3: expected attribute name in element", "FarmCode=1"},
    {"cut inside a value in an import buffer",
     importBuffer("<DataXML>\n<Record><FarmCode>1</FarmCode></Record>\n<Record><FarmCode>2"),
     "XML syntax error on line 3: illegal character code U+0000", "FarmCode=1"},
    {"nbsp",
     "<DataXML>\n<Record><FarmCode>1</FarmCode></Record>\n"
     "<Record><Remark>a&nbsp;b</Remark></Record></DataXML>",
     "XML syntax error on line 3: invalid character entity &nbsp;", "FarmCode=1"},
    {"nbsp without semicolon", "<DataXML><Record><Remark>a&nbsp b</Remark></Record></DataXML>",
     "XML syntax error on line 1: invalid character entity &nbsp (no semicolon)", ""},
    {"ampersand alone", "<DataXML><Record><Remark>a & b</Remark></Record></DataXML>",
     "XML syntax error on line 1: invalid character entity & (no semicolon)", ""},
    {"text after the root",
     "<DataXML><Record><FarmCode>1</FarmCode></Record></DataXML>\n"
     "tail <x> & \x01 </y>",
     "", "FarmCode=1"},
    {"zero bytes after the root",
     importBuffer(kDecl + "<DataXML><Record><FarmCode>1</FarmCode></Record></DataXML>"), "",
     "FarmCode=1"},
    {"version 1.1", "<?xml version=\"1.1\"?><DataXML></DataXML>",
     "xml: unsupported version \"1.1\"; only version 1.0 is supported", "", "", ""},
    {"encoding in lower case", "<?xml version='1.0' encoding='utf-8'?><DataXML/>", "", ""},
    {"declaration without encoding", "<?xml version=\"1.0\"?><DataXML/>", "", ""},
    {"prolog passed over",
     "\xEF\xBB\xBF" + kDecl +
         "<!-- a comment -->\n<?app data?>\n"
         "<!DOCTYPE DataXML [<!ENTITY e \"v\"> <!-- c > -->]>\nsome text\n<DataXML/>",
     "", ""},
    {"predefined entities and character references",
     "<DataXML><Record><Remark>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#x4e2d;&#20013;"
     "</Remark></Record></DataXML>",
     "", "Remark=<>&'\"AB中中"},
    {"declared entity not recognised",
     "<!DOCTYPE DataXML [<!ENTITY e \"v\">]><DataXML><Record><Remark>&e;</Remark></Record>"
     "</DataXML>",
     "XML syntax error on line 1: invalid character entity &e;", ""},
    {"character reference beyond U+10FFFF",
     "<DataXML><Record><Remark>&#x110000;</Remark></Record></DataXML>",
     "XML syntax error on line 1: invalid character entity &#x110000;", ""},
    {"reference to the first surrogate",
     "<DataXML><Record><Remark>&#xD800;</Remark></Record></DataXML>",
     "XML syntax error on line 1: illegal character code U+D800", ""},
    {"decimal reference to the last surrogate",
     "<DataXML><Record><FarmCode>1</FarmCode></Record>\n"
     "<Record><Group_Name>Pen &#57343; New</Group_Name></Record></DataXML>",
     "XML syntax error on line 2: illegal character code U+DFFF", "FarmCode=1"},
    {"reference to U+0000", "<DataXML><Record><Remark>&#0;</Remark></Record></DataXML>",
     "XML syntax error on line 1: illegal character code U+0000", ""},
    {"CDATA", "<DataXML><Record><Remark><![CDATA[<a>&amp;]]>!</Remark></Record></DataXML>", "",
     "Remark=<a>&amp;!"},
    {"only own text of a field",
     "<DataXML><Record><Remark>a<!--c-->b<?p x?>c<i>skip<j>me</j></i>d</Remark></Record>"
     "</DataXML>",
     "", "Remark=abcd"},
    {"namespaces and prefixes",
     "<p:DataXML xmlns:p=\"urn:x\"><p:Record xmlns=\"urn:d\"><q:FarmCode>1</q:FarmCode>"
     "</p:Record></p:DataXML>",
     "", "FarmCode=1"},
    {"attributes ignored",
     "<DataXML a=\"1\"><Record id='5'><FarmCode unit=\"kg\" x = 'y'>1</FarmCode></Record>"
     "</DataXML>",
     "", "FarmCode=1"},
    {"text between children ignored",
     "<DataXML>t<Head>u<Type>T</Type>v</Head>w<Record>x<FarmCode>1</FarmCode>y</Record>z"
     "</DataXML>",
     "", "FarmCode=1", "Type=T"},
    {"unknown elements skipped",
     "<DataXML><Other><Record><FarmCode>9</FarmCode></Record></Other>"
     "<Record><Extra><FarmCode>8</FarmCode></Extra><FarmCode>1</FarmCode></Record></DataXML>",
     "", "FarmCode=1"},
    {"skipped elements still checked",
     "<DataXML><Record><FarmCode>1</FarmCode></Record><Record><Extra><a></b></Extra></Record>"
     "</DataXML>",
     "XML syntax error on line 1: element <a> closed by </b>", "FarmCode=1"},
    {"field given twice",
     "<DataXML><Record><Remark>a</Remark><Remark>b</Remark></Record>"
     "</DataXML>",
     "", "Remark=b"},
    {"empty fields and an empty record",
     "<DataXML><Record><Remark/><FarmCode></FarmCode><Creator /></Record><Record/></DataXML>", "",
     "{} | {}"},
    {"second head sets again",
     "<DataXML><Head><SystemCode>A</SystemCode><Type>T</Type></Head>"
     "<Head><SystemCode>B</SystemCode></Head></DataXML>",
     "", "", "SystemCode=B,Type=T"},
    {"head fields read before an error kept", "<DataXML><Head><SystemCode>A</SystemCode><Type>T",
     "XML syntax error on line 1: unexpected EOF", "", "SystemCode=A"},
    {"end tag before the root", "</x><DataXML/>",
     "XML syntax error on line 1: unexpected end element </x>", "", "", ""},
    {"end tag of another element", "<DataXML>\n<Record>\n</Head>\n</DataXML>",
     "XML syntax error on line 3: element <Record> closed by </Head>", ""},
    {"root closed by another name", "<DataXML></Data>",
     "XML syntax error on line 1: element <DataXML> closed by </Data>", ""},
    {"control character", "<DataXML><Record><Remark>a\x01</Remark></Record></DataXML>",
     "XML syntax error on line 1: illegal character code U+0001", ""},
    {"U+FFFE", "<DataXML><Record><Remark>\xEF\xBF\xBE</Remark></Record></DataXML>",
     "XML syntax error on line 1: illegal character code U+FFFE", ""},
    {"valid U+FFFD", "<DataXML><Record><Remark>\xEF\xBF\xBD</Remark></Record></DataXML>", "",
     "Remark=\xEF\xBF\xBD"},
    {"error reported at the end of its text",
     "<DataXML>\n<Record><Remark>\x01\n\n</Remark></Record></DataXML>",
     "XML syntax error on line 4: illegal character code U+0001", ""},
    {"unescaped ]]>", "<DataXML><Record><Remark>a]]>b</Remark></Record></DataXML>",
     "XML syntax error on line 1: unescaped ]]> not in CDATA section", ""},
    {"root start tag only", "<DataXML>", "XML syntax error on line 1: unexpected EOF", ""},
    {"prefixed root without declaration", "<x:DataXML></x:DataXML>", "", ""},
    {"Chinese values",
     "<DataXML><Record><Group_Name>泌乳牛1舍</Group_Name><StatusText>正常</StatusText></Record>"
     "</DataXML>",
     "", "Group_Name=泌乳牛1舍,StatusText=正常"},
};

TEST(XmlReaderTest, Table) {
  for (const ReadCase& c : kReadCases) {
    // A new document for every row: readDocument() adds to the record list it finds, so a shared
    // one would carry records from row to row.
    Feedgdailycost doc;
    const Error error = readDocument(c.input, &doc);
    // EXPECT rather than ASSERT, so that one failing row does not hide the rows after it; the name
    // in the message tells which row it was.
    EXPECT_EQ(errorText(error), c.error) << c.name;
    EXPECT_EQ(recordsOf(doc), c.records) << c.name;
    EXPECT_EQ(filled(doc.Head), c.head) << c.name;
    EXPECT_EQ(doc.XMLName.local, c.root) << c.name;
  }
}

// Less common inputs, each pinned to its exact outcome: markup before and
// inside the root, declarations, names, references and the line of an error.
struct EdgeCase {
  // A shorter row than ReadCase: the loop below compares neither head nor root, so an input whose
  // point lies in one of those belongs in kReadCases.
  const char* name;
  std::string input;
  std::string error;
  std::string records;
};

const EdgeCase kEdgeCases[] = {
    {"attribute error line", "<DataXML>\n<Record a=\"\x01\n\">\n</Record></DataXML>",
     "XML syntax error on line 3: illegal character code U+0001", ""},
    {"attribute without equals", "<DataXML><Record a></Record></DataXML>",
     "XML syntax error on line 1: attribute name without = in element", ""},
    {"bang dash", "<DataXML><!-x></DataXML>",
     "XML syntax error on line 1: invalid sequence <!- not part of <!--", ""},
    {"blank after lt", "<DataXML>\n< Record></Record></DataXML>",
     "XML syntax error on line 2: expected element name after <", ""},
    {"cdata cr", "<DataXML><Record><Remark><![CDATA[a\r\nb\r]]>\nc</Remark></Record></DataXML>", "",
     "Remark=a\nb\n\nc"},
    {"cdata misspelt", "<DataXML><![CDATX[a]]></DataXML>",
     "XML syntax error on line 1: invalid <![ sequence", ""},
    {"cdata unclosed", "<DataXML><Record><Remark><![CDATA[abc\n",
     "XML syntax error on line 2: unexpected EOF in CDATA section", ""},
    {"chinese element name",
     "<DataXML><\xe5\xa4\x87\xe6\xb3\xa8>x</\xe5\xa4\x87\xe6\xb3\xa8><Record/></DataXML>", "",
     "{}"},
    {"comment double dash", "<DataXML><!-- a -- b --></DataXML>",
     "XML syntax error on line 1: invalid sequence \"--\" not allowed in comments", ""},
    {"comment three dashes", "<!---><DataXML/>-->", "EOF", ""},
    {"crlf then entity", "<DataXML><Record><Remark>a\r&amp;\nb</Remark></Record></DataXML>", "",
     "Remark=a\n&\nb"},
    {"declaration inside record",
     "<DataXML><Record><Remark>a<?xml version=\"1.1\"?></Remark></Record></DataXML>",
     "xml: unsupported version \"1.1\"; only version 1.0 is supported", ""},
    {"default namespace end tag", "<DataXML><Record xmlns=\"u\"></x:Record></DataXML>",
     "XML syntax error on line 1: element <Record> in space u closed by </Record> in space x", ""},
    {"digits then letter", "<DataXML><Record><Remark>&#12a;</Remark></Record></DataXML>",
     "XML syntax error on line 1: invalid character entity &#12 (no semicolon)", ""},
    {"directive broken comment", "<!DOCTYPE a<>><DataXML><Record/></DataXML>", "", "{}"},
    {"directive nesting", "<!DOCTYPE a <b> \"q>\" <!-- > --> ><DataXML/>", "", ""},
    {"empty entity", "<DataXML><Record><Remark>&;</Remark></Record></DataXML>",
     "XML syntax error on line 1: invalid character entity &;", ""},
    {"encoding single quotes", "<?xml version='1.0' encoding='gb2312'?><DataXML/>",
     "xml: encoding \"gb2312\" declared but Decoder.CharsetReader is nil", ""},
    {"encoding with blanks", "<?xml version=\"1.0\" encoding = \"GBK\"?><DataXML/>", "", ""},
    {"entity in attribute", "<DataXML><Record a=\"&nbsp;\"></Record></DataXML>",
     "XML syntax error on line 1: invalid character entity &nbsp;", ""},
    {"eof after lt", "<DataXML><", "XML syntax error on line 1: unexpected EOF", ""},
    {"eof in comment", "<DataXML><!-- abc", "XML syntax error on line 1: unexpected EOF", ""},
    {"eof in entity", "<DataXML><Record><Remark>&am", "XML syntax error on line 1: unexpected EOF",
     ""},
    {"eof in pi", "<DataXML><?pi abc", "XML syntax error on line 1: unexpected EOF", ""},
    {"invalid utf8 in name",
     "<DataXML><Re\xff"
     "cord/></DataXML>",
     "XML syntax error on line 1: invalid XML name: Re\xff"
     "cord",
     ""},
    {"junk in end tag", "<DataXML><Record></Record x></DataXML>",
     "XML syntax error on line 1: invalid characters between </Record and >", ""},
    {"lt in attribute", "<DataXML><Record a=\"<\"></Record></DataXML>",
     "XML syntax error on line 1: unescaped < inside quoted string", ""},
    {"missing attribute value", "<DataXML><Record a=1></Record></DataXML>",
     "XML syntax error on line 1: unquoted or missing attribute value in element", ""},
    {"name starting with digit", "<DataXML><1a></1a></DataXML>",
     "XML syntax error on line 1: invalid XML name: 1a", ""},
    {"pi without target", "<? xml?><DataXML/>",
     "XML syntax error on line 1: expected target name after <?", ""},
    {"reference to cr", "<DataXML><Record><Remark>a&#13;&#x9;b</Remark></Record></DataXML>", "",
     "Remark=a\r\tb"},
    {"slash without gt", "<DataXML><Record/ ></DataXML>",
     "XML syntax error on line 1: expected /> in element", ""},
    {"stray end in record", "<DataXML><Record><FarmCode>1</FarmCode></Record></Record></DataXML>",
     "XML syntax error on line 1: element <DataXML> closed by </Record>", "FarmCode=1"},
    {"text before root invalid", "abc \x01 <DataXML/>",
     "XML syntax error on line 1: illegal character code U+0001", ""},
    {"upper case x", "<DataXML><Record><Remark>&#X41;</Remark></Record></DataXML>",
     "XML syntax error on line 1: invalid character entity &# (no semicolon)", ""},
    {"upper case xml target", "<?XML version=\"1.1\" encoding=\"GBK\"?><DataXML/>", "", ""},
    {"version not quoted", "<?xml version=1.1?><DataXML/>", "", ""},
};

TEST(XmlReaderTest, EdgeTable) {
  for (const EdgeCase& c : kEdgeCases) {
    Feedgdailycost doc;
    // The read happens inside this statement, so it has to come before the comparison of the
    // records, which looks at what it left in doc.
    EXPECT_EQ(errorText(readDocument(c.input, &doc)), c.error) << c.name;
    EXPECT_EQ(recordsOf(doc), c.records) << c.name;
  }
}

// Four roots with the same local name differ in how the namespace comes about: through a declared
// prefix, not at all, through a default declaration, and through a prefix that nobody declared.
// ASSERT guards every read, as the name is worth comparing only if the read succeeded.
TEST(XmlReaderTest, RootNamespace) {
  Feedgdailycost doc;
  ASSERT_TRUE(readDocument("<p:DataXML xmlns:p=\"urn:x\"></p:DataXML>", &doc).ok());
  EXPECT_EQ(doc.XMLName.space, "urn:x");
  EXPECT_EQ(doc.XMLName.local, "DataXML");

  Feedgdailycost plain;
  ASSERT_TRUE(readDocument("<DataXML></DataXML>", &plain).ok());
  EXPECT_EQ(plain.XMLName.space, "");

  Feedgdailycost defaulted;
  // The default declaration stands on the very element it applies to, so the attributes of a start
  // tag have to be taken in before its name is resolved.
  ASSERT_TRUE(readDocument("<DataXML xmlns=\"urn:d\"/>", &defaulted).ok());
  EXPECT_EQ(defaulted.XMLName.space, "urn:d");

  // An undeclared prefix stands for itself.
  Feedgdailycost prefixed;
  ASSERT_TRUE(readDocument("<x:DataXML></x:DataXML>", &prefixed).ok());
  EXPECT_EQ(prefixed.XMLName.space, "x");
}

// Start and end tags match on local name and resolved namespace, not on the prefix as written.
// Undeclared, x and y resolve to themselves and differ, so the first read fails although both tags
// say Record.
TEST(XmlReaderTest, EndTagInAnotherNamespace) {
  Feedgdailycost doc;
  EXPECT_EQ(errorText(readDocument("<DataXML><x:Record></y:Record></DataXML>", &doc)),
            "XML syntax error on line 1: element <Record> in space x closed by </Record> in "
            "space y");
  Feedgdailycost same;
  // Here both prefixes are bound to u, so the tags match in spite of their different spelling.
  EXPECT_TRUE(
      readDocument("<DataXML xmlns:x='u' xmlns:y='u'><x:Record></y:Record></DataXML>", &same).ok());
  // A prefixed element without fields is still taken as a record.
  EXPECT_EQ(same.Record.size(), 1u);
}

// Reads one file into three document types. Its record holds more fields than any of them
// declares, so the test shows that a type picks up its own fields and passes over the rest without
// an error.
TEST(XmlReaderTest, EveryImportType) {
  const std::string file =
      "<DataXML><Record><FarmCode>F</FarmCode><RecipeCode>R</RecipeCode><FeedCode>C</FeedCode>"
      "<Goods_Spec>S</Goods_Spec><FeedRecipe_Verson>2</FeedRecipe_Verson></Record></DataXML>";
  Senddatarecipe recipes;
  ASSERT_TRUE(readDocument(file, &recipes).ok());
  // Goods_Spec and FeedRecipe_Verson are unknown to this type and leave no trace, while FeedCode
  // turns up here and again in feeds.
  EXPECT_EQ(recordsOf(recipes), "FarmCode=F,RecipeCode=R,FeedCode=C");
  Senddatafeed feeds;
  ASSERT_TRUE(readDocument(file, &feeds).ok());
  EXPECT_EQ(recordsOf(feeds), "FarmCode=F,FeedCode=C,Goods_Spec=S");
  Feedgdailycost pens;
  ASSERT_TRUE(readDocument(file, &pens).ok());
  EXPECT_EQ(recordsOf(pens), "FarmCode=F,FeedRecipe_Verson=2");
}

TEST(XmlReaderTest, TextForm) {
  Feedgdailycost never;
  // Refused at the root, so the document is still as it was constructed.
  EXPECT_FALSE(readDocument("<Data></Data>", &never).ok());
  // Empty values print as nothing but keep the blanks between them: one blank between the two
  // parts of XMLName, five between the six head fields, and empty brackets for the record list.
  EXPECT_EQ(textForm(never), "{{ } {     } []}");

  Feedgdailycost partial;
  EXPECT_FALSE(readDocument("<DataXML><Head><Type>T</Type></Head><Record><GDailyCostListID>1"
                            "</GDailyCostListID><FarmCode>F</FarmCode><CreateDate>D</CreateDate>"
                            "</Record><Record><Remark>&nbsp;</Remark></Record></DataXML>",
                            &partial)
                   .ok());
  // Position tells which field is set: two blanks before T make Type the third head field. The
  // second record is absent because its &nbsp; ended the read before its end tag.
  EXPECT_EQ(textForm(partial), "{{ DataXML} {  T   } [{1   F                        D}]}");
}

// readDocument() does not clear the record list: two records from the first read and one from the
// second make three. A caller that reuses a document has to empty the list itself if it wants the
// new records alone.
TEST(XmlReaderTest, ReadsAppendToTheRecordList) {
  Feedgdailycost doc;
  ASSERT_TRUE(readDocument("<DataXML><Record/><Record/></DataXML>", &doc).ok());
  ASSERT_TRUE(readDocument("<DataXML><Record/></DataXML>", &doc).ok());
  EXPECT_EQ(doc.Record.size(), 3u);
}

// Checks how readDocumentInRuns() cuts the records into runs and what it leaves behind, then reads
// the same text with readDocument() to hold the two to the same error and head count.
TEST(XmlReaderTest, RecordsInRuns) {
  // Each case: the document, the run length, the error (empty: none), and
  // the Group_Name of every record handed on, runs split by "|".
  const struct {
    const char* xml;
    // The length of a full run; the last one may be shorter.
    size_t run;
    const char* error;
    const char* runs;
  } cases[] = {
      {"<DataXML><Head><DataNum>5</DataNum></Head><Record><Group_Name>a</Group_Name></Record>"
       "<Record><Group_Name>b</Group_Name></Record><Record><Group_Name>c</Group_Name></Record>"
       "<Record><Group_Name>d</Group_Name></Record><Record><Group_Name>e</Group_Name></Record>"
       "</DataXML>",
       2, "", "a,b|c,d|e"},
      {"<DataXML><Record><Group_Name>a</Group_Name></Record></DataXML>", 4, "", "a"},
      {"<DataXML><Head/></DataXML>", 3, "", ""},
      // Only complete runs go on before an error; the rest stays behind.
      {"<DataXML><Record><Group_Name>a</Group_Name></Record><Record><Group_Name>b</Group_Name>"
       "</Record><Record><Group_Name>c</Group_Name></Record><Record><Group_Name>d</Group_Name>",
       2, "XML syntax error on line 1: unexpected EOF", "a,b"},
      {"<DataXML><Record><Group_Name>a</Group_Name></Record><Record><Group_Name>b", 1,
       "XML syntax error on line 1: unexpected EOF", "a"},
  };
  for (const auto& c : cases) {
    Feedgdailycost doc;
    std::string runs;
    Error e = readDocumentInRuns(c.xml, &doc, c.run, [&](std::vector<Vdl_feedgdailycost>& run) {
      // Less or equal, because of the remainder at the end: five records in runs of two arrive as
      // 2, 2 and 1.
      EXPECT_LE(run.size(), c.run) << c.xml;
      if (!runs.empty()) runs += "|";
      // The parentheses are needed: + binds tighter than ?:, so without them the name would be
      // added to the empty string alone and every later record would show as a bare comma.
      for (size_t i = 0; i < run.size(); ++i) runs += (i ? "," : "") + run[i].Group_Name;
    });
    // Compares text() directly, without errorText(), so this also requires a success to have an
    // empty text.
    EXPECT_EQ(c.error, e.text()) << c.xml;
    EXPECT_EQ(c.runs, runs) << c.xml;
    // Holds after errors as well. In the fourth case a and b go out as a run, c is complete but
    // still waiting for a partner when the input ends inside d, and c is then neither handed on
    // nor left here.
    EXPECT_TRUE(doc.Record.empty()) << c.xml;
    // Whole, the same document reads to the same head and records.
    Feedgdailycost whole;
    EXPECT_EQ(e.text(), readDocument(c.xml, &whole).text()) << c.xml;
    // The first case sets DataNum to 5, which shows that the head is filled in when reading in
    // runs; the other cases compare empty with empty.
    EXPECT_EQ(whole.Head.DataNum, doc.Head.DataNum) << c.xml;
  }
}

}  // namespace
}  // namespace feedbridge::exchange
