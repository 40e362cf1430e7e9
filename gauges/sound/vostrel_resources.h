// Resource numbers of Vostrel.gau, shared by vostrel.rc and the records.
// Plain #defines: the resource compiler reads this file too.
#ifndef VOSTREL_RESOURCES_H
#define VOSTREL_RESOURCES_H

// Named by the gauge's three elements.
#define SOUND_BITMAP_BACKDROP 4352
#define SOUND_BITMAP_ICON 4353
#define SOUND_BITMAP_HIDDEN_ICON 4354

// Carried by the module, named by no record.
#define SOUND_BITMAP_SPARE_BLACK 4357
#define SOUND_BITMAP_SPARE_GREY 4358
#define SOUND_BITMAP_SPARE_GREEN 4359
#define SOUND_BITMAP_SPARE_RED 4360

#endif
