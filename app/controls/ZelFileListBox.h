#pragma once
// A list of the files of one folder that match a mask, read at once (not in the
// background, so what it shows is known when Update returns), with a colour of
// its own for the selected item.
#include <QColor>
#include <QListWidget>

class TzelFileListBoxEx : public QListWidget
{
    Q_OBJECT

public:
    static constexpr QRgb DefaultSelectedColor = qRgb(0x30, 0x4A, 0x61);

    explicit TzelFileListBoxEx(QWidget *parent = nullptr);

    QColor SelectedColor() const { return m_selectedColor; }
    void SetSelectedColor(const QColor &value);

    const QString &Directory() const { return m_directory; }
    void SetDirectory(const QString &value);
    // One or more masks separated by ";", letter case ignored; "*.*" lists all.
    const QString &Mask() const { return m_mask; }
    void SetMask(const QString &value);
    // Reads the folder again; the selected name stays selected when it is still there.
    void Update();
    // The full path of the selected file, empty when none.
    QString FileName() const;

private:
    QColor m_selectedColor{DefaultSelectedColor};
    QString m_directory;
    QString m_mask = QStringLiteral("*.*");
};
