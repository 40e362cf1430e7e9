// Resource numbers of Flaps.gau, shared by flaps.rc and the records.
// Plain #defines: the resource compiler reads this file too.
#ifndef FLAPS_RESOURCES_H
#define FLAPS_RESOURCES_H

#define FLAPS_BITMAP_PANEL 100  // the face, its slot and detent marks: the background
#define FLAPS_BITMAP_HANDLE 200 // the lever's handle: the slider

#endif
