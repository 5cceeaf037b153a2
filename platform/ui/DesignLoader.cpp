#include "DesignLoader.h"

#include "Accessible.h"
#include "Button.h"
#include "ComboBox.h"
#include "DesignPalette.h"
#include "Fonts.h"
#include "GroupBox.h"
#include "StatusBar.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <vector>

namespace {
constexpr int kDesignTextHeight = 12; // pixels of the design font at 96 dpi
constexpr int kDesignDpi = 96;

// The design's system colours are the classic ones, never the desktop's: a dark theme's
// light window text on the design's pastel background would be unreadable.
QColor Resolve(const TDesignColor &color)
{
    switch (color.Source) {
    case TDesignColor::TSource::Rgb:
        return QColor::fromRgb(color.Rgb);
    case TDesignColor::TSource::WindowText:
        return QColor::fromRgb(kClassicWindowText);
    case TDesignColor::TSource::ButtonFace:
        return QColor::fromRgb(kClassicButtonFace);
    case TDesignColor::TSource::Parent:
        break;
    }
    return {};
}
} // namespace

double DesignScale(int logicalDpi) noexcept
{
    const int textHeight = (kDesignTextHeight * logicalDpi + kDesignDpi / 2) / kDesignDpi;
    return double(textHeight) / kDesignTextHeight;
}

TDesignLoader::TDesignLoader(QWidget *form) : FForm(form), FScale(DesignScale(form->logicalDpiY()))
{
    InstallAccessibleInterfaces();
}

int TDesignLoader::Scaled(int designPixels) const noexcept
{
    return static_cast<int>(designPixels * FScale + (designPixels >= 0 ? 0.5 : -0.5));
}

void TDesignLoader::Load(const TFormDesign &design)
{
    LoadWindow(design);
    CreateControls(design);
    SetTabChain(design);
    ApplyStyle();
}

void TDesignLoader::LoadWindow(const TFormDesign &design)
{
    FForm->setWindowTitle(QString::fromUtf8(design.Caption));
    const QColor window = Resolve(design.Background);
    FForm->setPalette(DesignPalette(window.isValid() ? window : QColor(kClassicButtonFace)));
    ApplyFont(FForm, design.Font);
    ApplyBackground(FForm, design.Background);
    FForm->resize(Scaled(design.ClientWidth), Scaled(design.ClientHeight));
    FForm->move(Scaled(design.Left), Scaled(design.Top));
}

void TDesignLoader::CreateControls(const TFormDesign &design)
{
    for (const TDesignRow &row : design.Rows) {
        QWidget *parent = row.Parent ? FindControl<QWidget>(FForm, row.Parent) : FForm;
        CreateControl(row, parent);
    }
}

// The Tab chain runs container by container in design order, as in a classic form:
// a container's own controls follow in its place.
void TDesignLoader::SetTabChain(const TFormDesign &design)
{
    std::vector<QWidget *> chain;
    AppendTabChain(design, nullptr, chain);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TDesignLoader::AppendTabChain(const TFormDesign &design, const char *container,
                                   std::vector<QWidget *> &chain) const
{
    std::vector<const TDesignRow *> rows;
    for (const TDesignRow &row : design.Rows) {
        const bool inContainer =
            container ? row.Parent && qstrcmp(row.Parent, container) == 0 : !row.Parent;
        if (inContainer && row.TabOrder >= 0)
            rows.push_back(&row);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto *a, const auto *b) { return a->TabOrder < b->TabOrder; });
    for (const TDesignRow *row : rows) {
        auto *control = FindControl<QWidget>(FForm, row->Name);
        if (control->focusPolicy() != Qt::NoFocus)
            chain.push_back(control);
        AppendTabChain(design, row->Name, chain);
    }
}

// A style set on a widget is not passed on to its children: each gets it, the
// controls' own parts (the server field's editor, the status bar's part) included.
void TDesignLoader::ApplyStyle()
{
    QStyle *style = DesignStyle();
    FForm->setStyle(style);
    for (QWidget *child : FForm->findChildren<QWidget *>())
        child->setStyle(style);
}

QWidget *TDesignLoader::CreateControl(const TDesignRow &row, QWidget *parent) const
{
    const QString text = QString::fromUtf8(row.Text ? row.Text : "");
    QWidget *control = nullptr;
    switch (row.Kind) {
    case TControlKind::Label: {
        auto *label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        label->setFocusPolicy(Qt::NoFocus);
        control = label;
        break;
    }
    case TControlKind::Button:
        control = new TButton(text, parent);
        break;
    case TControlKind::Panel: {
        auto *panel = new TPanel(parent);
        panel->setText(text);
        panel->SetBevel(row.Bevel);
        control = panel;
        break;
    }
    case TControlKind::GroupBox:
        control = new TGroupBox(text, parent);
        control->setAccessibleName(text);
        break;
    case TControlKind::ComboBox: {
        auto *combo = new TComboBox(parent);
        // Named by the group box around it, the field's only caption.
        if (auto *box = qobject_cast<TGroupBox *>(parent)) {
            combo->setAccessibleName(box->title());
            combo->lineEdit()->setAccessibleName(box->title());
        }
        control = combo;
        break;
    }
    case TControlKind::StatusBar: {
        auto *bar = new TStatusBar(parent);
        bar->SetSimpleText(text);
        control = bar;
        break;
    }
    }
    control->setObjectName(QString::fromLatin1(row.Name));
    ApplyFont(control, row.Font);
    ApplyBackground(control, row.Background);
    int left = Scaled(row.Left);
    int width = Scaled(row.Width);
    // Labels size themselves to their text, as classic auto-sized labels do: a stand-in face a
    // pixel wider must not clip the last character. One that would then run past its
    // parent's right edge grows leftwards from its designed right edge instead.
    if (row.Kind == TControlKind::Label) {
        const int right = left + width;
        width = std::max(width, control->fontMetrics().horizontalAdvance(text));
        if (left + width > parent->width())
            left = std::max(0, right - width);
    }
    control->setGeometry(left, Scaled(row.Top), width, Scaled(row.Height));
    control->show();
    return control;
}

void TDesignLoader::ApplyFont(QWidget *control, const TDesignFont &font) const
{
    if (font.Family)
        control->setFont(DesignFont(font.Family, Scaled(font.PixelHeight), font.Bold));
    const QColor color = Resolve(font.Color);
    if (color.isValid()) {
        QPalette palette = control->palette();
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        control->setPalette(palette);
    }
}

void TDesignLoader::ApplyBackground(QWidget *control, const TDesignColor &color)
{
    const QColor resolved = Resolve(color);
    if (!resolved.isValid())
        return;
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, resolved);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}
