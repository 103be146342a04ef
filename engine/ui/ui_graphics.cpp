// Image fill geometry and the registration of the canvas graphics.
#include "engine/ui/ui_graphics.h"

namespace quill {

ImageArea FilledArea(const UIImage& image, const ScreenRect& rect) {
    ImageArea a{rect};
    if (image.imageType != ImageType::Filled) return a;
    const float f = Clamp01(image.fillAmount);
    const bool fromEnd = image.fillOrigin == 1;
    if (image.fillMethod == FillMethod::Horizontal) {
        a.rect.width = rect.width * f;
        if (fromEnd) {
            a.rect.x = rect.xMax() - a.rect.width;
            a.uv0.x = 1 - f;
        } else {
            a.uv1.x = f;
        }
    } else {
        // Screen y grows downwards: filling from the bottom keeps the lower part.
        a.rect.height = rect.height * f;
        if (fromEnd) {
            a.uv1.y = f;
        } else {
            a.rect.y = rect.yMax() - a.rect.height;
            a.uv0.y = 1 - f;
        }
    }
    return a;
}


}  // namespace quill
