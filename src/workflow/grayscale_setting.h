#pragma once
#include <QCheckBox>

#include "imaging/imaging_core.h"

// Hands the grayscale box to a view before it compresses: unticked sets
// colour, ticked sets gray, an undecided box leaves the view's setting alone.
inline void applyGrayscale(vorlux::ImagingCore& view, const QCheckBox& box) {
  const Qt::CheckState state = box.checkState();
  if (state == Qt::Unchecked) view.SetSaveGrayscale(false);
  if (state == Qt::Checked) view.SetSaveGrayscale(true);
}
