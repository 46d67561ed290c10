// One of the four floor platforms. The fight shakes, drops and raises it by
// its animations and finds it by the id filed here under the platform's
// name ("a2platformbl", "a2platformfl", "a2platformfr", "a2platformbr").

on.create <- function(o) {
  sceneAdd(o.getArchetype(), o);
}
