// Props played as legacy clips: the hiding chest's lid ("ChestOpen", "ChestClose").
#include "gen.h"

namespace animgen {

void AddProps(Output& out) {
    // The lid turns about its hinge (the "Lid" child's pivot, at the back edge): -X lifts
    // its front. Relative, so a chest authored closed opens by 100 degrees.
    for (bool opening : {true, false}) {
        Clip c;
        c.length = 0.8;
        c.relative = true;
        c.Sample("Lid", "rotation", 8, [=](double t) {
            const double open = opening ? Ease(t, 0, 0.8) : 1 - Ease(t, 0, 0.8);
            return Values{-100 * open, 0, 0};
        });
        out.AddClip(opening ? "props/ChestOpen" : "props/ChestClose", c);
    }
}

}  // namespace animgen
