#pragma once
// The measurement index over a temporary data folder of the door project: three
// characteristics (P1_Gap and P1_Flush of point P1 in group Front, P2_Gap of P2 in
// group Rear), files in the door format (";" between ten columns), file times set
// when a test writes them.
#include "core/measurements/KXData.h"
#include "core/features/KXFeature.h"
#include "core/measurements/KXMeasFile.h"
#include "core/platform/KxDateTime.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QStringList>
#include <vector>

namespace kxdatatest {

inline const QStringList kDoorColumns = {"TRACE",     "DATE",      "TIME",  "USER1", "USER2",
                                         "GROUPNAME", "POINTNAME", "LABEL", "VALUE", "PROFILE"};

inline QDateTime Local(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// One measurement file of the door project. DATE and TIME stay empty unless given,
// so the record's date is the file time.
struct DoorFile
{
    DoorFile(QString name, QDateTime modified, QString trace = {}, QString user1 = {}, QString user2 = {},
             QString gap = "4.10", QString date = {}, QString time = {})
        : Name(std::move(name)), Modified(std::move(modified)), Trace(std::move(trace)), User1(std::move(user1)),
          User2(std::move(user2)), Gap(std::move(gap)), Date(std::move(date)), Time(std::move(time))
    {}

    QString Name;
    QDateTime Modified;
    QString Trace;
    QString User1;
    QString User2;
    QString Gap;
    QString Date;
    QString Time;

    QByteArray Bytes() const
    {
        const QString head = Trace + ';' + Date + ';' + Time + ';' + User1 + ';' + User2 + ';';
        return (head + "Front;P1;P1_Gap;" + Gap + ";\r\n" + head + "Front;P1;P1_Flush;-0.25;\r\n" + head
                + "Rear;P2;P2_Gap;5.0;\r\n")
            .toUtf8();
    }
};

class DoorIndex
{
public:
    DoorIndex()
    {
        TFeature *p1 = points.NewFeature("Door", "Front", "P1");
        TFeature *p2 = points.NewFeature("Door", "Rear", "P2");
        p1Gap = AddChar(p1, "P1_Gap", 1, 2);
        p1Flush = AddChar(p1, "P1_Flush", 2, 2);
        p2Gap = AddChar(p2, "P2_Gap", 3, 1);
        data.SetColumns(kDoorColumns);
        data.SetFieldSeparator(u';');
        data.SetDirectory(dir.path());
        data.SetPoints(&points);
    }

    QString Write(const DoorFile &file) const
    {
        const QString path = dir.write(file.Name, file.Bytes());
        kxtest::TempDir::setModified(path, file.Modified);
        return path;
    }

    // Files Door_1.txt (oldest) … Door_<count>.txt (newest), one minute apart from
    // 28 November 2022 10:00, traces T1 … T<count>, P1_Gap 4.01 … 4.<count>.
    void WriteSeries(int count)
    {
        for (int i = 1; i <= count; ++i)
            Write({QStringLiteral("Door_%1.txt").arg(i), Local(2022, 11, 28, 10, i, 0), QStringLiteral("T%1").arg(i),
                   "Line 1", "Anna", QStringLiteral("4.%1").arg(i, 2, 10, QChar('0'))});
    }

    // A field of every record FilesData shows, in its order.
    QStringList Column(int field)
    {
        QStringList values;
        kx::TKxCursor cursor(data.FilesData());
        for (cursor.First(); !cursor.Eof(); cursor.Next())
            values.append(cursor.DisplayText(field));
        return values;
    }

    // The file names of the selected records, in index order.
    QStringList Selected()
    {
        QStringList names;
        kx::TKxCursor cursor(data.FilesData());
        cursor.SetFiltered(false);
        for (cursor.First(); !cursor.Eof(); cursor.Next())
            if (cursor.AsInteger(TKXData::dfSelected) == 1)
                names.append(cursor.AsString(TKXData::dfFileName));
        return names;
    }

    // Moves DataSet to the record of a file; false when it does not show it.
    bool GoTo(const QString &fileName) { return data.DataSet().Locate(TKXData::dfFileName, fileName); }

    kxtest::TempDir dir;
    TFeatureList points;
    TChar *p1Gap = nullptr;
    TChar *p1Flush = nullptr;
    TChar *p2Gap = nullptr;
    TKXData data;

private:
    static TChar *AddChar(TFeature *point, const QString &label, int id, int decimals)
    {
        TChar *c = point->Chars().NewChar(label);
        c->KX().SetID(id);
        c->SetDecimals(decimals);
        return c;
    }
};

} // namespace kxdatatest
