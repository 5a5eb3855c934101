#pragma once

#include <QPixmap>

namespace tervo {

// The sixteen pictures of the voltage/current input module's input types, drawn by the program:
// picture c + 1 shows input c (0 to 7) wired as a voltage input, picture c + 9 as a current input.
// Each shows the input's two terminals with the source connected to them and the input's quantity.
inline constexpr int InputTypePictureCount = 16;
QPixmap InputTypePicture(int picture);

} // namespace tervo
