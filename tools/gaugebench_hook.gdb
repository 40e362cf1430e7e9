# gdb commands that make the modules a debugged bench loads known to gdb:
# the bench calls gaugebench_debug_module_loaded() after loading each module,
# with the Unix path of its debug information (NAME.gau.debug) and its
# distance from its preferred base (bench/host/debugger.h). gaugebench
# --debug runs them; an editor runs them after it has attached
# (`source` this file).
set breakpoint pending on
break gaugebench_debug_module_loaded
commands
silent
eval "add-symbol-file \"%s\" -o %d", gaugebench_debug_symbols, gaugebench_debug_offset
continue
end
