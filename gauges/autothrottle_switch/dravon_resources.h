// Resource numbers of Dravon.gau, shared by dravon.rc and the records.
// Plain #defines: the resource compiler reads this file too.
#ifndef DRAVON_RESOURCES_H
#define DRAVON_RESOURCES_H

#define AUTOTHROTTLE_BITMAP_SWITCH_DOWN 100 // lever down, not armed: the background
#define AUTOTHROTTLE_BITMAP_SWITCH_UP 200   // lever up, armed: the icon

#endif
