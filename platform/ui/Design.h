#pragma once
// A window's design as data: one row per control, in design order. Geometry is in
// pixels at 96 dpi relative to the parent's client area; fonts are pixel heights.

#include "Panel.h"

#include <QRgb>
#include <span>

enum class TControlKind
{
    Label,
    Button,
    Panel,
    GroupBox,
    ComboBox,
    StatusBar
};

struct TDesignColor
{
    enum class TSource
    {
        Parent,
        Rgb,
        WindowText,
        ButtonFace
    } Source = TSource::Parent;
    QRgb Rgb = 0;
};

constexpr TDesignColor DesignRgb(int r, int g, int b) noexcept
{
    return {TDesignColor::TSource::Rgb, qRgb(r, g, b)};
}
inline constexpr TDesignColor kParentColor{TDesignColor::TSource::Parent};
inline constexpr TDesignColor kWindowTextColor{TDesignColor::TSource::WindowText};
inline constexpr TDesignColor kButtonFaceColor{TDesignColor::TSource::ButtonFace};

struct TDesignFont
{
    const char *Family = nullptr; // nullptr: the window's font
    int PixelHeight = 0;
    bool Bold = false;
    TDesignColor Color = kParentColor; // text colour; Parent means the window-text colour
};

struct TDesignRow
{
    const char *Name;
    TControlKind Kind;
    const char *Parent; // nullptr: the window
    int Left, Top, Width, Height;
    const char *Text;
    TDesignFont Font;
    TDesignColor Background;
    TBevel Bevel;
    int TabOrder; // among the parent's controls; -1 when the control takes no focus
};

struct TFormDesign
{
    const char *Caption;
    int Left, Top;                 // outer bounds on screen
    int ClientWidth, ClientHeight; // 371 x 425 leaves the outer 379 x 452 with the frame
    TDesignColor Background;
    TDesignFont Font;
    std::span<const TDesignRow> Rows;
};
