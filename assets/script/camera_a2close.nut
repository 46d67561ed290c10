// The fight's playing camera: behind and above the player at the front of
// the arena, looking past the player at the robot, and following smoothly.
// Forward on the screen is -z, toward the robot, whatever the camera does:
// the controls move the player along the arena's axes.
//
// It keeps the player in view. What can stand between the eye and the
// player: the rim walls (as tall as the player, 17 in front of the front
// edge), the robot's pedestal, the robot itself (its body, and its arms
// wherever its bones put them), the launchers and the siren pillars. The
// eye tries, in order, its usual place, higher, and swung to either side,
// and takes the first from which the player's feet, waist and head are all
// in sight (failing that, the one that sees most of them); near the front
// edge every place comes in closer and looks down more steeply, over the
// wall's cap. A place that still sees the player is kept while it does, so
// the camera does not hunt, and it goes back to the usual place as soon as
// that sees the player again.
//
// The sight tests run every update, so they work on plain numbers: a point
// is an array [x, y, z], and every shape carries the box that bounds it.
camera.setup <- function(c) {
  print("camera: camera_a2close.nut\n");
  c.setCameraMode(1);
  ::camera.eye <- null;
  ::camera.look <- null;
  ::camera.choice <- 0;
  // Placed at once: the frame after the switch already shows the player.
  closeCameraPlace(c);
}

camera.update <- function(c, dt) {
  if (g.isGamePaused()) return;
  closeCameraPlace(c);
}

// ---- What may hide the player.

// Boxes fixed in the arena, as [low x, y, z, high x, y, z]: the walls' tops
// with their steel caps, the pedestal's, and the siren pillars with a siren.
closeCameraWalls <- [
  [-545.0, -999.0, 467.0, 545.0, 56.0, 513.0],    // front wall
  [-545.0, -999.0, -568.0, 545.0, 56.0, -522.0],  // back wall
  [-543.0, -999.0, -585.0, -497.0, 56.0, 530.0],  // left wall
  [497.0, -999.0, -585.0, 543.0, 56.0, 530.0],    // right wall
  [-95.0, -999.0, -505.0, 80.0, 44.0, 40.0],      // the pedestal
  [-407.0, -999.0, -612.0, -373.0, 155.0, -578.0],
  [-452.0, -999.0, 533.0, -418.0, 140.0, 567.0],
  [408.0, -999.0, 528.0, 442.0, 140.0, 562.0],
  [373.0, -999.0, -612.0, 407.0, 155.0, -578.0]
];

// The robot's body, as boxes in the frame of its shoulders (which turn and
// lean with its chest): x across, y up from the shoulders, z toward its back.
closeCameraBody <- [
  [-125.0, -290.0, -100.0, 125.0, -130.0, 100.0],  // waist
  [-210.0, -155.0, -115.0, 210.0, 55.0, 120.0],    // chest
  [-85.0, 25.0, -115.0, 85.0, 175.0, 50.0]         // head
];

function closeCameraArray(v) { return [v.x, v.y, v.z]; }

// Whether the segment from a to b passes through the box [lows, highs].
function closeCameraSegmentMeetsBox(a, b, box) {
  local t0 = 0.0, t1 = 1.0;
  for (local i = 0; i < 3; ++i) {
    local d = b[i] - a[i], lo = box[i], hi = box[i + 3];
    if (d > -0.000001 && d < 0.000001) {
      if (a[i] < lo || a[i] > hi) return false;
      continue;
    }
    local u = (lo - a[i]) / d, w = (hi - a[i]) / d;
    if (u > w) {
      local s = u;
      u = w;
      w = s;
    }
    if (u > t0) t0 = u;
    if (w < t1) t1 = w;
    if (t0 > t1) return false;
  }
  return true;
}

// The shortest distance between the segments p0-p1 and q0-q1.
function closeCameraSegmentDistance(p0, p1, q0, q1) {
  local d1x = p1[0] - p0[0], d1y = p1[1] - p0[1], d1z = p1[2] - p0[2];
  local d2x = q1[0] - q0[0], d2y = q1[1] - q0[1], d2z = q1[2] - q0[2];
  local rx = p0[0] - q0[0], ry = p0[1] - q0[1], rz = p0[2] - q0[2];
  local a = d1x * d1x + d1y * d1y + d1z * d1z, e = d2x * d2x + d2y * d2y + d2z * d2z;
  local f = d2x * rx + d2y * ry + d2z * rz;
  local s = 0.0, t = 0.0;
  if (a <= 0.000001 && e > 0.000001) {
    t = f / e;
  } else if (a > 0.000001) {
    local c = d1x * rx + d1y * ry + d1z * rz;
    if (e <= 0.000001) {
      s = -c / a;
    } else {
      local b = d1x * d2x + d1y * d2y + d1z * d2z, denom = a * e - b * b;
      s = denom > 0.000001 ? (b * f - c * e) / denom : 0.0;
      s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
      t = (b * s + f) / e;
      if (t < 0.0) {
        t = 0.0;
        s = -c / a;
      } else if (t > 1.0) {
        t = 1.0;
        s = (b - c) / a;
      }
    }
  }
  s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  local x = rx + d1x * s - d2x * t, y = ry + d1y * s - d2y * t, z = rz + d1z * s - d2z * t;
  return sqrt(x * x + y * y + z * z);
}

// A capsule: its segment, its radius and the box that bounds it.
function closeCameraCapsule(a, b, r) {
  return [a, b, r, [(a[0] < b[0] ? a[0] : b[0]) - r, (a[1] < b[1] ? a[1] : b[1]) - r, (a[2] < b[2] ? a[2] : b[2]) - r,
                    (a[0] > b[0] ? a[0] : b[0]) + r, (a[1] > b[1] ? a[1] : b[1]) + r, (a[2] > b[2] ? a[2] : b[2]) + r]];
}

// The robot where its bones are now: its body boxes in its shoulders' frame
// [origin, across, back, boxes, bounds], and each arm as capsules from the
// shoulder to past the hand; with the gearbox and the front launchers.
function closeCameraRobot() {
  local robot = { frame = null, capsules = [], boxes = [] };
  local boss = g.getBoss();
  if (boss == null) return robot;
  local left = closeCameraArray(gFactory.getBonePos("Bone_Shoulder_L"));
  local right = closeCameraArray(gFactory.getBonePos("Bone_Shoulder_R"));
  local ax = right[0] - left[0], az = right[2] - left[2];
  local l = sqrt(ax * ax + az * az);
  if (l > 1.0) {
    local middle = [(left[0] + right[0]) * 0.5, (left[1] + right[1]) * 0.5, (left[2] + right[2]) * 0.5];
    // Nothing of the body lies farther than 340 from the shoulders' middle.
    robot.frame = [middle, [ax / l, az / l], [-az / l, ax / l],
                   [middle[0] - 340.0, middle[1] - 300.0, middle[2] - 340.0, middle[0] + 340.0, middle[1] + 180.0,
                    middle[2] + 340.0]];
  }
  foreach (side in ["L", "R"]) {
    local shoulder = closeCameraArray(gFactory.getBonePos("Bone_Shoulder_" + side));
    local elbow = closeCameraArray(gFactory.getBonePos("Bone_Elbow_" + side));
    local hand = closeCameraArray(gFactory.getBonePos("Bone_Hand_" + side));
    local past = [hand[0] + (hand[0] - elbow[0]) * 0.65, hand[1] + (hand[1] - elbow[1]) * 0.65,
                  hand[2] + (hand[2] - elbow[2]) * 0.65];
    robot.capsules.append(closeCameraCapsule(shoulder, shoulder, 105.0));
    robot.capsules.append(closeCameraCapsule(shoulder, elbow, 75.0));
    robot.capsules.append(closeCameraCapsule(elbow, hand, 85.0));
    robot.capsules.append(closeCameraCapsule(hand, past, 100.0));
  }
  local r = boss.getPosition();
  robot.boxes.append([r.x - 85.0, r.y, r.z - 85.0, r.x + 85.0, r.y + 70.0, r.z + 85.0]);  // the gearbox
  foreach (x in [-430.0, 434.0]) robot.capsules.append(closeCameraCapsule([x, 40.0, 490.0], [x, 40.0, 490.0], 50.0));
  return robot;
}

// Whether two boxes overlap.
function closeCameraBoxesMeet(a, b) {
  return a[0] <= b[3] && b[0] <= a[3] && a[1] <= b[4] && b[1] <= a[4] && a[2] <= b[5] && b[2] <= a[5];
}

// A point in the shoulders' frame.
function closeCameraLocal(p, frame) {
  local o = frame[0], ex = frame[1], ez = frame[2];
  local dx = p[0] - o[0], dz = p[2] - o[2];
  return [dx * ex[0] + dz * ex[1], p[1] - o[1], dx * ez[0] + dz * ez[1]];
}

function closeCameraSees(eye, point, robot) {
  local bounds = [eye[0] < point[0] ? eye[0] : point[0], eye[1] < point[1] ? eye[1] : point[1],
                  eye[2] < point[2] ? eye[2] : point[2], eye[0] > point[0] ? eye[0] : point[0],
                  eye[1] > point[1] ? eye[1] : point[1], eye[2] > point[2] ? eye[2] : point[2]];
  foreach (box in ::closeCameraWalls)
    if (closeCameraBoxesMeet(bounds, box) && closeCameraSegmentMeetsBox(eye, point, box)) return false;
  foreach (box in robot.boxes)
    if (closeCameraBoxesMeet(bounds, box) && closeCameraSegmentMeetsBox(eye, point, box)) return false;
  foreach (c in robot.capsules)
    if (closeCameraBoxesMeet(bounds, c[3]) && closeCameraSegmentDistance(eye, point, c[0], c[1]) < c[2]) return false;
  local frame = robot.frame;
  if (frame != null && closeCameraBoxesMeet(bounds, frame[3])) {
    local a = closeCameraLocal(eye, frame), b = closeCameraLocal(point, frame);
    foreach (box in ::closeCameraBody)
      if (closeCameraSegmentMeetsBox(a, b, box)) return false;
  }
  return true;
}

// How many of the points the eye sees.
function closeCameraSeen(eye, points, robot) {
  local seen = 0;
  foreach (point in points)
    if (closeCameraSees(eye, point, robot)) ++seen;
  return seen;
}

// ---- Where the eye may go.

// The places tried, in order: lift (added height) and swing (to the side).
closeCameraPlaces <- [
  [0.0, 0.0], [180.0, 0.0], [380.0, 0.0],
  [120.0, -260.0], [120.0, 260.0], [380.0, -260.0], [380.0, 260.0],
  [250.0, -480.0], [250.0, 480.0], [650.0, 0.0], [600.0, -480.0], [600.0, 480.0]
];

function closeCameraEye(p, place) {
  local lift = ::closeCameraPlaces[place][0], swing = ::closeCameraPlaces[place][1];
  // Behind the player, but near the front edge close enough to look over
  // the front wall's cap (top 56 at z 467) at the player's feet.
  local room = 467.0 - p[2];
  local back = room > 0.0 ? 5.0 * room : 0.0;
  if (back > 560.0) back = 560.0;
  if (back < 110.0) back = 110.0;
  local height = 330.0 + lift;
  local needed = room > 1.0 ? 68.0 * back / room + 10.0 : 900.0;
  if (height < needed) height = needed;
  return [p[0] * 0.8 + swing, p[1] + height, p[2] + back];
}

function closeCameraEase(from, to, k) {
  if (from == null) return to;
  return [from[0] + (to[0] - from[0]) * k, from[1] + (to[1] - from[1]) * k, from[2] + (to[2] - from[2]) * k];
}

function closeCameraPlace(c) {
  local player = g.getPlayer1();
  if (player == null) return;
  local p = closeCameraArray(player.getPosition());
  local boss = g.getBoss();
  local b = boss != null ? closeCameraArray(boss.getPosition()) : [0.0, 40.0, -120.0];
  local points = [[p[0], p[1] + 6.0, p[2]], [p[0], p[1] + 35.0, p[2]], [p[0], p[1] + 62.0, p[2]]];
  local all = points.len();
  local robot = closeCameraRobot();
  local choice = ::camera.choice;
  if (closeCameraSeen(closeCameraEye(p, choice), points, robot) < all) {
    local most = -1;
    for (local i = 0; i < ::closeCameraPlaces.len(); ++i) {
      local seen = closeCameraSeen(closeCameraEye(p, i), points, robot);
      if (seen > most) {
        most = seen;
        choice = i;
      }
      if (seen == all) break;
    }
  } else if (choice != 0 && closeCameraSeen(closeCameraEye(p, 0), points, robot) == all) {
    choice = 0;
  }
  ::camera.choice = choice;
  local eye = closeCameraEye(p, choice);
  // Quicker on the way out of a place that no longer sees the player.
  local ease = ::camera.eye != null && closeCameraSeen(::camera.eye, points, robot) < all ? 0.25 : 0.08;
  // The look runs ahead toward the robot; the steeper the eye looks down,
  // the nearer to the player it stays, so the player stays in the picture.
  local ahead = 330.0 / (eye[1] - p[1]);
  local look = [p[0] + (b[0] - p[0]) * 0.3 * ahead, p[1] + 30.0 + 100.0 * ahead, p[2] + (b[2] - p[2]) * 0.3 * ahead];
  ::camera.eye = closeCameraEase(::camera.eye, eye, ease);
  ::camera.look = closeCameraEase(::camera.look, look, 0.12);
  c.setPosition(vec3(::camera.eye[0], ::camera.eye[1], ::camera.eye[2]));
  c.setTarget(vec3(::camera.look[0], ::camera.look[1], ::camera.look[2]));
}
