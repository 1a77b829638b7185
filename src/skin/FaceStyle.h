#pragma once
// The look of ordinary controls that lie on a skinned face (labels, edit boxes, combo boxes,
// lists, radio and check boxes): light text, transparent labels, dark wells with a teal focus
// ring, in the skin's palette.

class QWidget;

namespace skin {

// Sets the dialog's font (a CJK sans face), its palette and a style sheet for its controls.
// Skinned buttons paint themselves and are left alone.
void ApplyFaceStyle(QWidget* dialog);

// Dark tooltips with a teal rim, for the whole application (tooltips are top-level windows).
void StyleToolTips();

}  // namespace skin
