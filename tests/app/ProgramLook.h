#pragma once
// The program's own look (style, palette, style sheet) for the length of a scope, so
// that sizes are those users see; the test application's look comes back after it.
#include "app/controls/KXMStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace kxtest {

class ProgramLookScope
{
public:
    ProgramLookScope()
        : m_style(QApplication::style()->name()), m_palette(QApplication::palette()), m_sheet(qApp->styleSheet())
    {
        KXMStyle::ApplyStyle(*qApp);
    }
    ~ProgramLookScope()
    {
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
        if (QStyle *style = QStyleFactory::create(m_style))
            QApplication::setStyle(style);
    }
    ProgramLookScope(const ProgramLookScope &) = delete;
    ProgramLookScope &operator=(const ProgramLookScope &) = delete;

private:
    QString m_style;
    QPalette m_palette;
    QString m_sheet;
};

} // namespace kxtest
