#include <gtest/gtest.h>

#include <functional>

#include "kelvo/support/strlist.h"

namespace {

// Reads one value of the given kind from the lines; returns it as text plus the position after.
struct Read {
    enum Kind { STR, INT, BOOL } kind;
    const char* key;
    const char* def;   // as text: "7", "true", "x"
    const char* want;
    int posAfter;
};

QString Do(TStrList& list, const Read& r)
{
    switch (r.kind) {
    case Read::STR: return list.GetSTR(r.key, r.def);
    case Read::INT: return QString::number(list.GetINT(r.key, QString(r.def).toInt()));
    case Read::BOOL: return list.GetBOOL(r.key, QString(r.def) == "true") ? "true" : "false";
    }
    return {};
}

}  // namespace

TEST(TStrList, NamedReadsFollowTheLinesInOrder)
{
    struct Case {
        QStringList lines;
        std::vector<Read> reads;
    } cases[] = {
        // Values in order; reading out of order gives the default and stays put.
        {{"Color=1", "Width = 20"}, {{Read::INT, "Color", "0", "1", 1}, {Read::INT, "Width", "0", "20", 2}}},
        {{"Color=1", "Width = 20"}, {{Read::INT, "Width", "-5", "-5", 0}, {Read::INT, "Color", "0", "1", 1}}},
        // Quotes, lone quote, empty value.
        {{"Name='abc'"}, {{Read::STR, "Name", "d", "abc", 1}}},
        {{"Name='"}, {{Read::STR, "Name", "d", "", 1}}},
        {{"Name="}, {{Read::STR, "Name", "d", "", 1}}},
        {{"  Name = plain text \t"}, {{Read::STR, "Name", "d", "plain text", 1}}},
        // Case-sensitive booleans.
        {{"Flag=TRUE"}, {{Read::BOOL, "Flag", "true", "true", 1}}},
        {{"Flag=TRUE"}, {{Read::BOOL, "Flag", "false", "false", 1}}},
        {{"Flag=false", "Flag=true"}, {{Read::BOOL, "Flag", "true", "false", 1}, {Read::BOOL, "Flag", "false", "true", 2}}},
        // The key must be followed by a blank or "="; the key alone is no match.
        {{"Colour=5"}, {{Read::INT, "Color", "9", "9", 0}}},
        {{"Color"}, {{Read::STR, "Color", "d", "d", 0}}},
        {{"color=5"}, {{Read::INT, "Color", "9", "9", 0}}},
        // No "=": the whole line is the value, so it is no number (but the line is used).
        {{"Count 7"}, {{Read::INT, "Count", "3", "3", 1}}},
        {{"Count 7"}, {{Read::STR, "Count", "d", "Count 7", 1}}},
        {{"N=12x", "N=-4"}, {{Read::INT, "N", "1", "1", 1}, {Read::INT, "N", "1", "-4", 2}}},
        {{"N=99999999999"}, {{Read::INT, "N", "1", "1", 1}}},
        // The end of the list.
        {{}, {{Read::STR, "A", "d", "d", 0}}},
    };
    for (const auto& c : cases) {
        TStrList list(c.lines);
        for (const Read& r : c.reads) {
            EXPECT_EQ(Do(list, r), r.want) << c.lines.join('|').toStdString() << " key " << r.key;
            EXPECT_EQ(list.Position(), r.posAfter) << c.lines.join('|').toStdString() << " key " << r.key;
        }
    }
}

TEST(TStrList, GetStringTrimsAndEveryChangeRewinds)
{
    TStrList list;
    list.SetText(" a \r\n\tb\x01\nc\r");
    ASSERT_EQ(list.Count(), 3);
    QString s;
    ASSERT_TRUE(list.GetString(s));
    EXPECT_EQ(s, "a");
    ASSERT_TRUE(list.GetString(s));
    EXPECT_EQ(s, "b");
    ASSERT_TRUE(list.GetString(s));
    EXPECT_EQ(s, "c");
    EXPECT_FALSE(list.GetString(s));
    EXPECT_EQ(list.Text(), " a \r\n\tb\x01\r\nc\r\n");

    const std::function<void(TStrList&)> changes[] = {
        [](TStrList& l) { l.Add("d"); },
        [](TStrList& l) { l.Insert(0, "z"); },
        [](TStrList& l) { l.Delete(1); },
        [](TStrList& l) { l.SetLines({"x"}); },
        [](TStrList& l) { l.SetText("y"); },
        [](TStrList& l) { l.Clear(); },
    };
    for (const auto& change : changes) {
        list.SetLines({"k=1", "k=2"});
        EXPECT_EQ(list.GetINT("k", 0), 1);
        change(list);
        EXPECT_EQ(list.Position(), 0);
    }
    list.SetLines({"k=1", "k=2"});
    list.GetINT("k", 0);
    list.Delete(5);  // out of range: nothing changes, nothing crashes
    list.Insert(-1, "x");
    EXPECT_EQ(list.Count(), 2);
    list.Rewind();
    EXPECT_EQ(list.GetINT("k", 0), 1);
}

TEST(CommaText, ItemsSplitAtCommasAndBlanksOutsideQuotes)
{
    struct Case { const char* text; QStringList items; } cases[] = {
        {"a,\"b c\",d", {"a", "b c", "d"}},
        {"\"Не трогать\",Убирать,Выставлять", {"Не трогать", "Убирать", "Выставлять"}},
        {"", {}},
        {"one", {"one"}},
        {"a b", {"a", "b"}},
        {"a, b ,c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"open", {"open"}},
    };
    for (const auto& c : cases) EXPECT_EQ(CommaTextToList(c.text), c.items) << c.text;
    for (const QStringList& items : {QStringList{"a", "b c", "d"}, QStringList{"", "q\"q", "x,y"}})
        EXPECT_EQ(CommaTextToList(ListToCommaText(items)), items);
    EXPECT_EQ(ListToCommaText({"Не трогать", "Убирать"}), "\"Не трогать\",Убирать");
}
