// The scroll prediction arrives with motion smoothing; until then the sky
// layer is never shifted.
#include "torvik.h"

void torvik::predict_scroll(float& dx, float& dy) {
    dx = 0;
    dy = 0;
}
