/*
 * Builds the program's look from three parts applied to the QApplication: Qt's Fusion style, a
 * fixed slate-grey palette and a style sheet read from the program's resources. It also provides
 * the contrast measure that the colour constants are judged by. ApplyStyle runs style and palette
 * first and then the sheet, returning the sheet's load error as text or an empty string.
 */
#include "app/controls/KXMStyle.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>

namespace {

// Each channel from 0 to 1 is linearised (the low segment divided by 12.92, the rest raised to the
// power 2.4), then the channels are weighted, green counting most.
double RelativeLuminance(const QColor &colour)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

QPalette SlateGrayPalette()
{
    const QColor window(0x3a, 0x43, 0x4c);
    const QColor base(0x2b, 0x32, 0x38);
    const QColor text(0xe6, 0xea, 0xee);
    const QColor disabledText(0x7d, 0x88, 0x91);
    const QColor button(0x4a, 0x55, 0x5f);
    const QColor selection(KXMStyle::SelectionColor);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x30, 0x37, 0x3e));
    p.setColor(QPalette::ToolTipBase, QColor(0x20, 0x26, 0x2c));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x5a, 0x66, 0x70));
    p.setColor(QPalette::Midlight, QColor(0x4e, 0x59, 0x63));
    p.setColor(QPalette::Mid, QColor(0x33, 0x3b, 0x43));
    p.setColor(QPalette::Dark, QColor(0x23, 0x2a, 0x30));
    p.setColor(QPalette::Shadow, QColor(0x14, 0x18, 0x1c));
    p.setColor(QPalette::Highlight, selection);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x7f, 0xa7, 0xcf));
    // All three text roles share one dimmed colour when disabled, and a disabled selection takes
    // the button colour.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x55, 0x5f));
    return p;
}

} // namespace

namespace KXMStyle {

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // Adding 0.05 to both keeps the ratio finite for black: white on black gives (1 + 0.05) / (0 +
    // 0.05) = 21, and two equal colours give 1. The order of the arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString ApplyStyle(QApplication &app)
{
    ApplyStyleAndPalette(app);
    return ApplyStyleSheet(app);
}

void ApplyStyleAndPalette(QApplication &app)
{
    // If Fusion cannot be created, the current style stays and only the palette is set.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(SlateGrayPalette());
}

QString ApplyStyleSheet(QApplication &app)
{
    // Read from the program's compiled-in resources; on failure the returned text names the style
    // and the device's error.
    QFile sheet(QStringLiteral(":/style/KXMSlateGray.qss"));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("The visual style \"%1\" cannot be loaded: %2")
            .arg(QLatin1String(StyleName), sheet.errorString());
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return QString();
}

} // namespace KXMStyle
