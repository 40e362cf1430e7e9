// Resource numbers of Brenlow.gau, shared by brenlow.rc and the records.
// Plain #defines: the resource compiler reads this file too.
#ifndef BRENLOW_RESOURCES_H
#define BRENLOW_RESOURCES_H

#define SPOILER_BITMAP_SLOT 4096   // the slot: the background
#define SPOILER_BITMAP_HANDLE 8192 // the handle: the slider

#endif
