// The live TCP notices: framing per connection, the entries of a message, and the
// texts shown of them.
#include "app/model/KXMLiveMessage.h"

#include <gtest/gtest.h>

namespace {

std::string Str(const QString &s) { return s.toStdString(); }

// Hands each chunk to the same buffer in turn and joins the complete messages each Append returns,
// as a connection delivering several reads would; whatever has no marker yet stays in the buffer
// for Pending().
QList<QByteArray> Feed(TKXMLiveMessageBuffer &buffer, const QList<QByteArray> &chunks)
{
    QList<QByteArray> messages;
    for (const QByteArray &chunk : chunks)
        messages += buffer.Append(chunk).Messages;
    return messages;
}

} // namespace

// Each case starts with a fresh buffer and its default marker, which these cases show to be CR LF:
// "A.txt\r" then "\nB" gives "A.txt" only once the LF arrives and leaves "B" pending, while a CR
// not followed by LF stays inside the message.
TEST(KXMLiveMessageBufferTest, SplitsAtEveryMarkerAndKeepsTheRest)
{
    const struct
    {
        const char *Case;
        QList<QByteArray> Chunks;
        QList<QByteArray> Messages;
        QByteArray Pending;
    } cases[] = {
        {"one notice", {"FILENAME=A.txt\r\n"}, {"FILENAME=A.txt"}, ""},
        {"two notices in one segment", {"A.txt\r\nB.txt\r\n"}, {"A.txt", "B.txt"}, ""},
        {"a notice split in two", {"FILEN", "AME=A.txt\r\n"}, {"FILENAME=A.txt"}, ""},
        {"the marker split across chunks", {"A.txt\r", "\nB"}, {"A.txt"}, "B"},
        {"a complete one and the start of the next", {"A.txt\r\nB.t"}, {"A.txt"}, "B.t"},
        {"an empty message", {"\r\n"}, {""}, ""},
        {"no marker yet", {"A.txt"}, {}, "A.txt"},
        {"a lone CR is no marker", {"A\rB\r\n"}, {"A\rB"}, ""},
    };
    for (const auto &c : cases) {
        TKXMLiveMessageBuffer buffer;
        EXPECT_EQ(Feed(buffer, c.Chunks), c.Messages) << c.Case;
        EXPECT_EQ(buffer.Pending(), c.Pending) << c.Case;
    }
}

// With an empty marker there is nothing to split at, so each non-empty chunk comes out whole, its
// CR LF included; the trailing empty chunk gives no message and nothing is left pending.
TEST(KXMLiveMessageBufferTest, AnEmptyMarkerMakesEveryChunkAMessage)
{
    TKXMLiveMessageBuffer buffer{QByteArray()};
    EXPECT_EQ(Feed(buffer, {"A.txt", "B.txt\r\n", ""}), (QList<QByteArray>{"A.txt", "B.txt\r\n"}));
    EXPECT_TRUE(buffer.Pending().isEmpty());
}

// Only the exact bytes "<END>" split, so "<end>" stays part of the first message and "C" after the
// marker waits for more data.
TEST(KXMLiveMessageBufferTest, AnOtherMarkerIsComparedWithLetterCase)
{
    TKXMLiveMessageBuffer buffer{"<END>"};
    EXPECT_EQ(Feed(buffer, {"A.txt<end>B.txt<END>C"}), QList<QByteArray>{"A.txt<end>B.txt"});
    EXPECT_EQ(buffer.Pending(), "C");
}

// The loop stops at the first overflow; since it never comes, all four 16 KiB blocks are kept and
// Pending() must then be exactly MaxBufferSize, so the cap is 64 KiB. One byte more sets Overflow
// and empties the pending data, so it never grows past the cap.
TEST(KXMLiveMessageBufferTest, DropsABufferThatOutgrowsItsCap)
{
    TKXMLiveMessageBuffer buffer;
    const QByteArray block(16 * 1024, 'x');
    bool overflow = false;
    for (int i = 0; i < 4 && !overflow; ++i)
        overflow = buffer.Append(block).Overflow;
    EXPECT_FALSE(overflow) << "exactly the cap is still allowed";
    EXPECT_EQ(buffer.Pending().size(), TKXMLiveMessageBuffer::MaxBufferSize);
    const TKXMLiveMessageBuffer::TReceived received = buffer.Append("y");
    EXPECT_TRUE(received.Overflow);
    EXPECT_TRUE(buffer.Pending().isEmpty());
    // Complete messages before the flood still come out.
    TKXMLiveMessageBuffer second;
    // A single Append holding a complete message and then more than the cap of unmarked bytes
    // reports the overflow and still returns the message that was already complete.
    const auto mixed = second.Append("A.txt\r\n" + QByteArray(TKXMLiveMessageBuffer::MaxBufferSize + 1, 'x'));
    EXPECT_TRUE(mixed.Overflow);
    EXPECT_EQ(mixed.Messages, QList<QByteArray>{"A.txt"});
}

// Keys match without regard to case and only as a whole word at a blank, so "XFILENAME" is no key
// and a key inside a quoted value is none either. A quoted value may hold blanks and runs to its
// closing quote or to the end, and a message with no FILENAME entry is taken whole as the file
// name.
TEST(KXMLiveNoticeTest, ReadsTheEntriesOfAMessage)
{
    const struct
    {
        const char *Message;
        const char *FileName;
        const char *Seq;
        const char *Warning;
    } cases[] = {
        {"FILENAME=PROJ_0003.txt", "PROJ_0003.txt", "", ""},
        {"filename=A.txt seq=Door", "A.txt", "Door", ""},
        {"XFILENAME=A.txt", "XFILENAME=A.txt", "", ""}, // no entry: the whole message is the name
        {"PROJ_0007.txt", "PROJ_0007.txt", "", ""},
        {"filename=\"PROJ 0008.txt\" seq=Line1/PROJ.seq", "PROJ 0008.txt", "Line1/PROJ.seq", ""},
        {"FILENAME=\"PROJ 0008.txt", "PROJ 0008.txt", "", ""}, // a quote without its end runs to the end
        {"SEQ=Line1/PROJB.seq FILENAME=PROJB_00* WARNING=\"Check gauge 2\"", "PROJB_00*", "Line1/PROJB.seq",
         "Check gauge 2"},
        {"WARNING=\"FILENAME=x\" FILENAME=B.txt", "B.txt", "", "FILENAME=x"}, // no name inside a quoted value
        {"FILENAME=A.txt\tSEQ=Door", "A.txt\tSEQ=Door", "", ""},              // only a blank ends a value
    };
    for (const auto &c : cases) {
        // ParseNotice works on text that is already decoded; turning the received bytes into text
        // is DecodeMessage, tested further down.
        const TKXMLiveNotice notice = KXMLive::ParseNotice(QString::fromUtf8(c.Message));
        EXPECT_EQ(Str(notice.FileName), c.FileName) << c.Message;
        EXPECT_EQ(Str(notice.Seq), c.Seq) << c.Message;
        EXPECT_EQ(Str(notice.Warning), c.Warning) << c.Message;
    }
}

// SelectPattern turns each '*' into '%' and passes every other character through as written, '_'
// and the apostrophe included.
TEST(KXMLiveNoticeTest, PatternsKeepEverythingButTheStarLiteral)
{
    EXPECT_EQ(Str(KXMLive::SelectPattern("PART_0815*")), "PART_0815%");
    EXPECT_EQ(Str(KXMLive::SelectPattern("A_B*C*.txt")), "A_B%C%.txt");
    EXPECT_EQ(Str(KXMLive::SelectPattern("it's.txt")), "it's.txt"); // the index quotes it
}

TEST(KXMLiveNoticeTest, TextsFromClientsAreMadeFitForDisplay)
{
    // Each control character becomes one blank, so the seven characters of "a\tb\r\nc\x01" stay
    // seven: CR and LF give two blanks, not one.
    EXPECT_EQ(Str(KXMLive::DisplayText(QStringLiteral("a\tb\r\nc\x01"))), "a b  c ");
    const QString flood(2000, u'x');
    // Text longer than the limit is cut to exactly MaxDisplayLength characters, with no mark that
    // it was cut.
    EXPECT_EQ(KXMLive::DisplayText(flood).size(), KXMLive::MaxDisplayLength);
    EXPECT_EQ(Str(KXMLive::ReceivedText("FILEN")), "Received: FILEN");
    // ReceivedText puts the ten characters of "Received: " in front, and only the client's part is
    // cut, so a flood gives 10 + MaxDisplayLength.
    EXPECT_EQ(KXMLive::ReceivedText(flood).size(), 10 + KXMLive::MaxDisplayLength);
    // A warning with control characters is shown without them.
    EXPECT_EQ(Str(KXMLive::ParseNotice(QStringLiteral("WARNING=\"a\x07\x1b[2Jb\"")).Warning), "a  [2Jb");
    // The port is written as given, with "..." while waiting and "(connected)" once a client is
    // there.
    EXPECT_EQ(Str(KXMLive::ListeningText(47777)), "Listening on port 47777...");
    EXPECT_EQ(Str(KXMLive::ConnectedText(47777)), "Listening on port 47777 (connected)");
}

TEST(KXMLiveNoticeTest, DecodesUtf8ElseTheStationsCodePage)
{
    // Bytes that are valid UTF-8 are read as UTF-8; the lone byte FC is not, so the station's code
    // page is used instead, and the test expects it to give the same "Tür".
    EXPECT_EQ(KXMLive::DecodeMessage("T\xc3\xbcr.txt"), QStringLiteral("Tür.txt"));
    EXPECT_EQ(KXMLive::DecodeMessage("T\xfcr.txt"), QStringLiteral("Tür.txt"));
    // Bytes that are neither still give a text, NULs included.
    EXPECT_EQ(KXMLive::DecodeMessage(QByteArray("a\0b\x81", 4)).size(), 4);
}

namespace {

// "SEQ FILENAME" per notice; "-" for no SEQ.
TKXMLiveNotice Notice(const char *seq, const char *fileName)
{
    // An empty Seq is how a notice without SEQ is held, so "-" here and an empty SEQ from
    // ParseNotice mean the same thing.
    TKXMLiveNotice notice;
    notice.Seq = QString::fromUtf8(seq) == "-" ? QString() : QString::fromUtf8(seq);
    notice.FileName = QString::fromUtf8(fileName);
    return notice;
}

// Pops until the queue is empty and writes each notice as "SEQ FILE; ", so the order in which Pop
// hands notices out is part of the compared string.
std::string Drain(TKXMLiveNoticeQueue &queue)
{
    std::string popped;
    while (!queue.IsEmpty()) {
        const TKXMLiveNotice notice = queue.Pop();
        popped += (notice.Seq.isEmpty() ? std::string("-") : Str(notice.Seq)) + " " + Str(notice.FileName) + "; ";
    }
    return popped;
}

} // namespace

// Of the notices pushed, one per project is left. A later one of the same SEQ replaces the earlier
// and moves to the end, and a notice without SEQ takes the place and SEQ of the project pushed
// last. Backslash and slash count as the same separator, and the later spelling is kept.
TEST(KXMLiveNoticeQueueTest, OfTheNoticesWaitingOnlyTheLastPerProjectIsLeft)
{
    const struct
    {
        const char *Case;
        std::vector<std::pair<const char *, const char *>> Pushed;
        std::string Popped;
    } cases[] = {
        {"one project", {{"-", "a"}, {"-", "b"}, {"-", "c"}}, "- c; "},
        {"two projects", {{"A", "a"}, {"B", "b"}}, "A a; B b; "},
        {"a notice without SEQ takes over the SEQ", {{"A", "a"}, {"-", "b"}}, "A b; "},
        {"the later one of a project moves to the end", {{"A", "a"}, {"B", "b"}, {"A", "c"}}, "B b; A c; "},
        {"without SEQ, the project switched to before", {{"A", "a"}, {"B", "b"}, {"-", "c"}}, "A a; B c; "},
        {"either separator", {{"L\\A", "a"}, {"L/A", "b"}}, "L/A b; "},
    };
    for (const auto &c : cases) {
        TKXMLiveNoticeQueue queue;
        for (const auto &[seq, name] : c.Pushed)
            queue.Push(Notice(seq, name));
        EXPECT_EQ(Drain(queue), c.Popped) << c.Case;
        // Each "; " in Popped marks one notice left, so ReplacedCount must be pushes minus notices
        // left; for {A a, B b, A c} that is 3 - 2 = 1.
        EXPECT_EQ(queue.ReplacedCount(), int(c.Pushed.size()) - int(std::count(c.Popped.begin(), c.Popped.end(), ';')))
            << c.Case;
    }

    // Handled notices are gone: a notice without SEQ that follows stays without.
    TKXMLiveNoticeQueue queue;
    // Once A has been popped the queue no longer knows it, so the "-" notice pushed next stays
    // without SEQ and B c is a separate project.
    queue.Push(Notice("A", "a"));
    EXPECT_EQ(Drain(queue), "A a; ");
    queue.Push(Notice("-", "b"));
    queue.Push(Notice("B", "c"));
    EXPECT_EQ(Drain(queue), "- b; B c; ");
}

TEST(KXMLiveNoticeQueueTest, TooManyProjectsWaitingDropTheOldest)
{
    TKXMLiveNoticeQueue queue;
    // MaxWaiting + 5 distinct projects: the five oldest, SEQ "0" to "4", are dropped, so Count
    // stays at MaxWaiting, DroppedCount is 5 and the oldest left is "5".
    for (int i = 0; i < TKXMLiveNoticeQueue::MaxWaiting + 5; ++i)
        queue.Push(Notice(QByteArray::number(i).constData(), "x"));
    EXPECT_EQ(queue.Count(), TKXMLiveNoticeQueue::MaxWaiting);
    EXPECT_EQ(queue.DroppedCount(), 5);
    EXPECT_EQ(Str(queue.Pop().Seq), "5");
    // Clear forgets every waiting project, so project "7", pushed again below, is a new entry and
    // the queue holds one notice.
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    queue.Push(Notice("7", "y")); // a project that waited before the queue was cleared
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_EQ(Str(queue.Pop().FileName), "y");
}
