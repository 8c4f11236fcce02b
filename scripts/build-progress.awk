# Reads a build's output (Ninja's or Make's) and shows a person what matters: nothing when there is
# nothing to build; else one line, the progress every tenth of the way and whatever the compiler
# says. Exits 3 when it has shown anything, so a caller knows whether a failure was seen.
function progress(done, total) {
  if (!started) { print "building Tobrin and its reference server into build/ (the first build takes minutes)"; started = 1 }
  tenth = int(10 * done / total)
  if (tenth > shown) { printf "  %d%% built\n", 100 * done / total; shown = tenth }
  fflush()
}
# Ninja: "[12/143] Building CXX object ..."; Make: "[ 45%] Building CXX object ...".
/^\[[0-9]+\/[0-9]+\] (Building|Linking|Drawing)/ { split(substr($1, 2), step, "/"); progress(step[1], step[2]); next }
/^\[ *[0-9]+%\] (Building|Linking|Drawing)/ { sub(/^\[ */, ""); progress(int($1), 100); next }
# The steps that run every time (checking the sources, copying the bundle facts) build nothing.
/^\[ *[0-9]+(\/[0-9]+|%)\]/ || /^ninja: no work to do/ || /^(Scanning dependencies|Consolidate compiler)/ { next }
started { print; fflush() }
END { exit started ? 3 : 0 }
