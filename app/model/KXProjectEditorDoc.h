#pragma once
// What the project editor works on, apart from its widgets: the folder, the project's
// keyword values with the choices the folder offers, and the characteristics table.
// Reading, the editing commands and saving are operations of this class (one source
// file each), so they run and are tested without a window.
#include "app/model/KXProjectEditorTable.h"
#include "core/platform/KxDateTime.h"

#include <QChar>
#include <QStringList>
#include <functional>

// Shows how far reading has come, as bars that nest (an outer one over the files, an
// inner one over the lines of a file). Empty functions show nothing.
struct TKXEditorProgress
{
    // Adds a bar running from 0 to `max`; returns its index.
    std::function<int(int max, const QString &caption)> AddBar;
    // Moves a bar; false once the user cancelled.
    std::function<bool(int bar, int position, const QString &caption)> Update;
    // Removes the newest bar.
    std::function<void()> RemoveBar;
};

// The node of the tree a command acts on: level 0 root, 1 SEQ, 2 group, 3 point, with
// the names of the node and its parents (empty names as stored, not "*").
struct TKXTreeNodeRef
{
    int Level = 0;
    QString SeqName;
    QString GroupName;
    QString PointName;

    TKXCharFilter Filter() const;
};

class TKXProjectDoc
{
public:
    enum TMode { NewProject = 1, EditProject = 2 };

    int Mode = NewProject;
    QString Dir;      // the editor's folder
    QString FileName; // the edited project file (mode 2) or the chosen path after saving
    QString ProjectName;
    QStringList FormatItems;
    QString Format; // the chosen format file; empty for none
    QStringList PickListItems;
    QString PickList;
    QStringList KXMItems;
    QString KXMFile; // the layout file whose front page and header the new layout takes over
    QString FileFilter;
    QStringList SeqFiles; // SEQ names of the project, sorted, each once
    // Keyword lines of the opened project file that the editor does not manage ("$DEPENDS" …):
    // saved again unchanged.
    QStringList OtherKeywordLines;
    QChar Separator = u'\t';
    TKXCharTable Table;
    // Shown while files are read.
    TKXEditorProgress Progress;

    // --- reading -----------------------------------------------------------------------
    // The folder's files matching the mask ("*.*seq", "*.fmt" …), letter case ignored, sorted.
    QStringList FolderFiles(const QString &mask) const;
    // Reads one SEQ or project file of the folder, appending rows. False when the user
    // cancelled. Throws EKXError for an unreadable file, a missing required column, a
    // row too short to reach a required column or a text that is no integer in an
    // integer column.
    bool LoadSeqFile(const QString &fileName, int &groupCounter);
    // The same for the lines of a file of that name.
    bool LoadSeqLines(const QString &fileName, const QStringList &lines, int &groupCounter);
    // Rebuilds the table of a new project from the files. False when cancelled (the
    // rows read so far stay). An error leaves the project exactly as it was and is
    // thrown on.
    bool LoadCheckedFiles(const QStringList &checkedFiles);
    // Opens the project file FileName for editing. False when cancelled; on an error
    // as LoadCheckedFiles.
    bool LoadProjectFile();
    void InitNewProject(const QStringList &checkedFiles);
    void InitProjectFile();
    void AddProjectName(const QString &name, const QString &ext);
    // The data lines of a SEQ file as the Add Characteristics dialog lists them: the
    // lines after the keyword lines and the header, numbered from 0.
    struct TSeqLines
    {
        QString ProjectName;
        QString ShortDesc;
        QStringList Header;
        QStringList Lines;
        int FirstLineNumber = 1; // the file's line number of Lines[0]
    };
    TSeqLines ReadSeqLines(const QString &seqName) const;
    // Adds the chosen lines of a SEQ file; returns the number of rows added. An error
    // adds nothing.
    int AddChars(const QString &seqName, const QList<int> &lineIndexes);
    // Re-reads the specifications of every SEQ file of the project. False when
    // cancelled (the changes made so far stay); an error changes nothing.
    bool ReloadSeqFiles();
    bool ReloadSeqFile(const QString &fileName);

    // --- commands (each one undoable as a whole) --------------------------------------
    // Swaps the characteristic ids of the row and its neighbour of the same point.
    bool MoveChar(int rowId, bool down);
    bool DeleteRows(const std::vector<int> &rowIds);
    bool DeleteView(const TKXCharFilter &filter);
    bool MoveGroup(const QString &group, const QString &target);
    bool MovePoint(const QString &sourceGroup, const QString &point, const QString &targetGroup,
                   const QString &targetPoint);
    // Renames the group within the rows of the view; "*" stands for the empty name.
    bool RenameGroup(const TKXCharFilter &view, const QString &oldName, const QString &newName);
    void ClearSeqNames(const TKXCharFilter &view);
    void ClearGroupNames(const TKXCharFilter &view);
    void MergeAmbiguous(const TKXCharFilter &view);
    void SetPicture(const TKXCharFilter &view, const QString &fileName);
    void SetPointPosition(const TKXCharFilter &view, int col, int row);
    // Sets one cell as typed in the grid; refuses TAB, CR and LF (false).
    bool SetCell(int rowId, TKXCharField field, const QString &text);
    bool Undo() { return Table.Undo(); }

    // --- saving -----------------------------------------------------------------------
    // Writes the project file and its layout file (same name, ".kxm"), each replaced
    // atomically; the layout is built in memory. It takes the first page and the header
    // of KXMFile, and for every row the objects that the layout beside the row's file
    // holds for its point, under the names the row has now. Throws EKXError when either
    // fails; the layout file is written first, so a failure leaves the project file as
    // it was.
    void Save(const QString &path, kx::TDateTime now) const;
    // The project file's text as Save writes it.
    QString ProjectFileText(kx::TDateTime now) const;

    // "a;b" for the SEQ names; and back, split at ";" only.
    static QString JoinSeqNames(const QStringList &names);
    static QStringList SplitSeqNames(const QString &text);
    void AddSeqName(const QString &name);

    // The path of a file of the folder, its name looked up without regard to letter
    // case as on the stations' file systems.
    QString FilePath(const QString &name) const;

private:
    bool RestoringOnError(const std::function<bool()> &load);
};
