#pragma once

// The record types of the style table and their fields, in declaration order (the order of
// the field constructor's arguments). One list serves both the C++ types
// (ui/style/style_records.h) and the table generator, which checks the data file against it.
// This header holds macros only: the generator includes it without the style library.
//
// Field kinds: number (a double that scales with the interface), fixed (a double that does
// not: durations, delays, opacities), color, font, sprite, point, size, margins, align,
// cursor, transition.

#define STYLE_FIELDS_flatButton(F)                                                                 \
    F(color, bgColor)                                                                              \
    F(color, textColor)                                                                            \
    F(cursor, cursor)                                                                              \
    F(color, downBgColor)                                                                          \
    F(color, downTextColor)                                                                        \
    F(number, downTextTop)                                                                         \
    F(fixed, duration)                                                                             \
    F(font, font)                                                                                  \
    F(number, height)                                                                              \
    F(color, overBgColor)                                                                          \
    F(color, overTextColor)                                                                        \
    F(font, overFont)                                                                              \
    F(number, overTextTop)                                                                         \
    F(number, textTop)                                                                             \
    F(number, width)

#define STYLE_FIELDS_linkButton(F)                                                                 \
    F(color, color)                                                                                \
    F(color, downColor)                                                                            \
    F(font, font)                                                                                  \
    F(color, overColor)                                                                            \
    F(font, overFont)

#define STYLE_FIELDS_BoxButton(F)                                                                  \
    F(fixed, duration)                                                                             \
    F(font, font)                                                                                  \
    F(number, height)                                                                              \
    F(color, bgColor)                                                                              \
    F(color, overBgColor)                                                                          \
    F(color, textColor)                                                                            \
    F(color, overTextColor)                                                                        \
    F(number, textTop)                                                                             \
    F(number, width)

#define STYLE_FIELDS_iconedButton(F)                                                               \
    F(color, bgColor)                                                                              \
    F(color, textColor)                                                                            \
    F(cursor, cursor)                                                                              \
    F(sprite, downIcon)                                                                            \
    F(point, downIconPos)                                                                          \
    F(point, downTextPos)                                                                          \
    F(fixed, duration)                                                                             \
    F(font, font)                                                                                  \
    F(number, height)                                                                              \
    F(sprite, icon)                                                                                \
    F(point, iconPos)                                                                              \
    F(fixed, opacity)                                                                              \
    F(color, overBgColor)                                                                          \
    F(fixed, overOpacity)                                                                          \
    F(point, textPos)                                                                              \
    F(number, width)

#define STYLE_FIELDS_sysButton(F)                                                                  \
    F(color, color)                                                                                \
    F(fixed, duration)                                                                             \
    F(sprite, icon)                                                                                \
    F(color, overColor)                                                                            \
    F(size, size)

#define STYLE_FIELDS_flatCheckbox(F)                                                               \
    F(color, bgColor)                                                                              \
    F(transition, transition)                                                                      \
    F(sprite, checkedDisabledIcon)                                                                 \
    F(sprite, checkedIcon)                                                                         \
    F(sprite, checkedOverIcon)                                                                     \
    F(cursor, cursor)                                                                              \
    F(color, disabledColor)                                                                        \
    F(sprite, disabledIcon)                                                                        \
    F(cursor, disabledCursor)                                                                      \
    F(fixed, duration)                                                                             \
    F(font, font)                                                                                  \
    F(number, height)                                                                              \
    F(point, iconPos)                                                                              \
    F(sprite, icon)                                                                                \
    F(sprite, overIcon)                                                                            \
    F(color, textColor)                                                                            \
    F(number, textLeft)                                                                            \
    F(number, textTop)                                                                             \
    F(number, width)

#define STYLE_FIELDS_Radiobutton(F)                                                                \
    F(color, checkColor)                                                                           \
    F(color, checkActiveColor)                                                                     \
    F(color, checkOverColor)                                                                       \
    F(number, dotInset)                                                                            \
    F(number, diameter)                                                                            \
    F(fixed, duration)                                                                             \
    F(font, font)                                                                                  \
    F(number, height)                                                                              \
    F(color, bgColor)                                                                              \
    F(color, textColor)                                                                            \
    F(point, textPosition)                                                                         \
    F(number, thickness)                                                                           \
    F(number, width)

// The placeholder, colours, margins and width that end both flat text inputs.
#define STYLE_FIELDS_FLAT_PLACEHOLDER(F)                                                           \
    F(align, placeholderAlign)                                                                     \
    F(transition, placeholderOpacityTransition)                                                    \
    F(color, placeholderColor)                                                                     \
    F(transition, colorTransition)                                                                 \
    F(fixed, duration)                                                                             \
    F(color, placeholderActiveColor)                                                               \
    F(transition, placeholderShiftTransition)                                                      \
    F(point, placeholderPos)                                                                       \
    F(number, placeholderShift)                                                                    \
    F(color, textColor)                                                                            \
    F(margins, textMargins)                                                                        \
    F(number, width)

#define STYLE_FIELDS_flatInput(F)                                                                  \
    F(align, align)                                                                                \
    F(color, bgActiveColor)                                                                        \
    F(color, bgColor)                                                                              \
    F(color, borderActiveColor)                                                                    \
    F(color, borderColor)                                                                          \
    F(color, borderErrorColor)                                                                     \
    F(number, borderWidth)                                                                         \
    F(cursor, cursor)                                                                              \
    F(font, font)                                                                                  \
    F(number, height)                                                                              \
    F(point, iconPos)                                                                              \
    F(sprite, icon)                                                                                \
    STYLE_FIELDS_FLAT_PLACEHOLDER(F)

#define STYLE_FIELDS_flatTextarea(F)                                                               \
    F(align, align)                                                                                \
    F(color, bgColor)                                                                              \
    F(cursor, cursor)                                                                              \
    F(font, font)                                                                                  \
    STYLE_FIELDS_FLAT_PLACEHOLDER(F)

// The leading fields of the two bordered inputs, and their placeholder fields.
#define STYLE_FIELDS_INPUT_BORDER(F)                                                               \
    F(number, borderWidth)                                                                         \
    F(number, borderActiveWidth)                                                                   \
    F(number, extra)                                                                               \
    F(color, borderColor)                                                                          \
    F(color, borderActiveColor)                                                                    \
    F(color, borderErrorColor)                                                                     \
    F(fixed, duration)                                                                             \
    F(font, font)

#define STYLE_FIELDS_INPUT_PLACEHOLDER(F)                                                          \
    F(align, placeholderAlign)                                                                     \
    F(color, placeholderColor)                                                                     \
    F(color, placeholderActiveColor)                                                               \
    F(margins, placeholderMargins)                                                                 \
    F(number, placeholderShift)

#define STYLE_FIELDS_InputField(F)                                                                 \
    STYLE_FIELDS_INPUT_BORDER(F)                                                                   \
    F(number, height)                                                                              \
    F(point, iconPos)                                                                              \
    F(sprite, icon)                                                                                \
    STYLE_FIELDS_INPUT_PLACEHOLDER(F)                                                              \
    F(align, textAlign)                                                                            \
    F(color, textColor)                                                                            \
    F(margins, textMargins)                                                                        \
    F(number, width)

#define STYLE_FIELDS_InputArea(F)                                                                  \
    STYLE_FIELDS_INPUT_BORDER(F)                                                                   \
    F(number, heightMax)                                                                           \
    F(number, heightMin)                                                                           \
    STYLE_FIELDS_INPUT_PLACEHOLDER(F)                                                              \
    F(color, textColor)                                                                            \
    F(margins, textMargins)                                                                        \
    F(number, width)

#define STYLE_FIELDS_flatLabel(F)                                                                  \
    F(align, align)                                                                                \
    F(font, font)                                                                                  \
    F(number, extra)                                                                               \
    F(number, width)

#define STYLE_FIELDS_countryInput(F)                                                               \
    F(align, align)                                                                                \
    F(color, bgColor)                                                                              \
    F(font, font)                                                                                  \
    F(number, height)                                                                              \
    F(size, side)                                                                                  \
    F(margins, textMargins)                                                                        \
    F(number, extra)                                                                               \
    F(number, width)

// extraColor: the text painter reads it as the background of selected text.
#define STYLE_FIELDS_textStyle(F)                                                                  \
    F(number, lineHeight)                                                                          \
    F(color, linkColor)                                                                            \
    F(color, linkDownColor)                                                                        \
    F(font, linkFont)                                                                              \
    F(font, linkOverFont)                                                                          \
    F(color, monoColor)                                                                            \
    F(color, extraColor)                                                                           \
    F(color, selectOverlayColor)

#define STYLE_FIELDS_dropdown(F)                                                                   \
    F(number, borderWidth)                                                                         \
    F(color, borderColor)                                                                          \
    F(fixed, duration)                                                                             \
    F(margins, padding)                                                                            \
    F(sprite, shadow)                                                                              \
    F(number, shadowShift)                                                                         \
    F(number, width)

#define STYLE_FIELDS_flatScroll(F)                                                                 \
    F(color, barColor)                                                                             \
    F(color, barOverColor)                                                                         \
    F(color, bgColor)                                                                              \
    F(color, bgOverColor)                                                                          \
    F(number, bottomShadowSkip)                                                                    \
    F(number, deltaBottom)                                                                         \
    F(number, deltaTop)                                                                            \
    F(number, barMargin)                                                                           \
    F(fixed, duration)                                                                             \
    F(fixed, hideDelay)                                                                            \
    F(number, minBarLength)                                                                        \
    F(number, radius)                                                                              \
    F(color, shadowColor)                                                                          \
    F(number, topShadowSkip)                                                                       \
    F(number, width)

#define STYLE_FIELDS_PopupMenu(F)                                                                  \
    F(sprite, arrow)                                                                               \
    F(fixed, duration)                                                                             \
    F(color, itemBgColor)                                                                          \
    F(color, itemBgOverColor)                                                                      \
    F(color, itemColor)                                                                            \
    F(color, itemDisabledColor)                                                                    \
    F(color, itemOverColor)                                                                        \
    F(color, shortcutColor)                                                                        \
    F(color, shortcutDisabledColor)                                                                \
    F(color, shortcutOverColor)                                                                    \
    F(font, itemFont)                                                                              \
    F(margins, itemPadding)                                                                        \
    F(color, separatorColor)                                                                       \
    F(margins, separatorPadding)                                                                   \
    F(number, separatorWidth)                                                                      \
    F(sprite, shadow)                                                                              \
    F(number, shadowShift)                                                                         \
    F(number, skip)                                                                                \
    F(number, widthMax)                                                                            \
    F(number, widthMin)

// Every record type, R(Type).
#define STYLE_RECORD_TYPES(R)                                                                      \
    R(flatButton)                                                                                  \
    R(linkButton)                                                                                  \
    R(BoxButton)                                                                                   \
    R(iconedButton)                                                                                \
    R(sysButton)                                                                                   \
    R(flatCheckbox)                                                                                \
    R(Radiobutton)                                                                                 \
    R(flatInput)                                                                                   \
    R(flatTextarea)                                                                                \
    R(InputField)                                                                                  \
    R(InputArea)                                                                                   \
    R(flatLabel)                                                                                   \
    R(countryInput)                                                                                \
    R(textStyle)                                                                                   \
    R(dropdown)                                                                                    \
    R(flatScroll)                                                                                  \
    R(PopupMenu)
