#pragma once

#include <QDataStream>

// The start page's logo stream is a run of QImage records in this one
// QDataStream version, written by tools/logogen and read by the start page;
// both sides name it here so that a newer Qt cannot change the format.
inline constexpr QDataStream::Version kLogoStreamVersion = QDataStream::Qt_6_0;
// The area the frames are drawn for; the start page centres every frame as
// if it had this size.
inline constexpr int kLogoFrameWidth = 380;
inline constexpr int kLogoFrameHeight = 120;
