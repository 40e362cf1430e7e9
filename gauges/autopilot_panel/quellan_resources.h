// Resource numbers of Quellan.gau, shared by quellan.rc and the records.
// Plain #defines: the resource compiler reads this file too. Button k
// (k = 0..9, in the order of the ten buttons) has its white legend at
// 4096 + 16k and its green lamp at 8192 + 16k.
#ifndef QUELLAN_RESOURCES_H
#define QUELLAN_RESOURCES_H

#define AP_BITMAP_FACE 256 // the panel face: the background

#define AP_BITMAP_LEGEND_AP 4096
#define AP_BITMAP_LEGEND_APP 4112
#define AP_BITMAP_LEGEND_NAV 4128
#define AP_BITMAP_LEGEND_HDG 4144
#define AP_BITMAP_LEGEND_MCH 4160
#define AP_BITMAP_LEGEND_FD 4176
#define AP_BITMAP_LEGEND_YD 4192
#define AP_BITMAP_LEGEND_BC 4208
#define AP_BITMAP_LEGEND_ALT 4224
#define AP_BITMAP_LEGEND_SPD 4240

#define AP_BITMAP_LAMP_AP 8192
#define AP_BITMAP_LAMP_APP 8208
#define AP_BITMAP_LAMP_NAV 8224
#define AP_BITMAP_LAMP_HDG 8240
#define AP_BITMAP_LAMP_MCH 8256
#define AP_BITMAP_LAMP_FD 8272
#define AP_BITMAP_LAMP_YD 8288
#define AP_BITMAP_LAMP_BC 8304
#define AP_BITMAP_LAMP_ALT 8320
#define AP_BITMAP_LAMP_SPD 8336

#endif
