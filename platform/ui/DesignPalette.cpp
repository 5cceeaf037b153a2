/*
 * Builds the one palette and the one style that design-table forms are drawn with. DesignPalette
 * fills every role of the three colour groups from the classic constants here and in the header,
 * so nothing comes from the desktop theme. DesignStyle hands out a single Fusion instance, made on
 * the first call. The loader puts the palette on the form, then sets the style on the form and on
 * each of its child widgets.
 */
#include "DesignPalette.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

namespace {
// Classic three-dimensional shades around the button face.
constexpr QRgb kHighlight3D = qRgb(255, 255, 255);
constexpr QRgb kLight3D = qRgb(227, 227, 227);
constexpr QRgb kShadow3D = qRgb(160, 160, 160);
constexpr QRgb kDarkShadow3D = qRgb(105, 105, 105);
// 4.5:1 on the button face and on white, so even a disabled caption stays legible.
constexpr QRgb kGrayText = qRgb(109, 109, 109);
constexpr QRgb kSelection = qRgb(0, 84, 153);
constexpr QRgb kInfoBackground = qRgb(255, 255, 225);
} // namespace

QPalette DesignPalette(const QColor &window)
{
    QPalette palette;
    // All three groups get the same roles. Only Disabled differs: its text turns gray, and its
    // selection takes the button face, so a disabled control shows no blue highlight.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? QColor(kGrayText) : QColor(kClassicWindowText);
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, QColor(kClassicButtonFace));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, QColor(kGrayText));
        palette.setColor(group, QPalette::Button, QColor(kClassicButtonFace));
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Light, QColor(kHighlight3D));
        palette.setColor(group, QPalette::Midlight, QColor(kLight3D));
        palette.setColor(group, QPalette::Mid, QColor(kShadow3D));
        // Mid and Dark share the shadow shade, and the group box draws its dark frame line from
        // Dark.
        palette.setColor(group, QPalette::Dark, QColor(kShadow3D));
        palette.setColor(group, QPalette::Shadow, QColor(kDarkShadow3D));
        palette.setColor(group, QPalette::Highlight,
                         disabled ? QColor(kClassicButtonFace) : QColor(kSelection));
        palette.setColor(group, QPalette::HighlightedText, disabled ? text : QColor(Qt::white));
        palette.setColor(group, QPalette::Link, QColor(0, 0, 255));
        palette.setColor(group, QPalette::LinkVisited, QColor(128, 0, 128));
        palette.setColor(group, QPalette::ToolTipBase, QColor(kInfoBackground));
        palette.setColor(group, QPalette::ToolTipText, QColor(kClassicWindowText));
    }
    return palette;
}

QStyle *DesignStyle()
{
    // A QPointer goes back to null when the style it tracks is destroyed. A call after that makes
    // a new style instead of returning a dangling pointer.
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("Fusion"));
        // The application object owns the style and frees it. Widgets given the style by setStyle
        // do not own it, so none of them may delete it.
        style->setParent(QCoreApplication::instance());
    }
    return style;
}
