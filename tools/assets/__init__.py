"""The gauges' bitmaps and sounds, drawn and synthesised in Python 3 without packages.

canvas, stroke_font, parts   drawing: shapes as signed distances, anti-aliased painting, a stroke font
dravon, brenlow, quellan     each gauge's bitmaps; vostrel: the sound gauge's bitmaps and sounds
synth                        sound synthesis
palette, encoders            8-bit palette reduction; BMP, PNG and WAVE files
table                        every asset file, in a fixed order
verify, preview              checks of the files on disk; enlarged previews
"""
