/*
 * Does the 3D arithmetic on doubles: vectors, plane and polygon tests, Bezier points, quaternions
 * and 4x4 matrices held as 16 values. Nothing is shared between calls. The matrix functions with a
 * target fill a local array first, so source and target may be the same array. Inversion runs from
 * determinant4 to adjugateMatrix4, both built on minor3, which leaves the alternating sign to
 * them.
 */
#include "Visualizer/Elements/SVector3.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {
double dot(SVector3 a, SVector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Determinant of the 3x3 minor of m that leaves out row r and column c
// (rows and columns in the 4i + j index pattern).
double minor3(const double *m, int r, int c)
{
    double s[9];
    int k = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == r)
            continue;
        for (int j = 0; j < 4; ++j) {
            if (j == c)
                continue;
            s[k++] = m[4 * i + j];
        }
    }
    return s[0] * (s[4] * s[8] - s[5] * s[7]) - s[1] * (s[3] * s[8] - s[5] * s[6])
        + s[2] * (s[3] * s[7] - s[4] * s[6]);
}
} // namespace

SVector3 crossProduct(SVector3 a, SVector3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

SVector3 vectorDifference(SVector3 a, SVector3 b)
{
    return a - b;
}

SVector3 vectorSum(SVector3 a, SVector3 b)
{
    return a + b;
}

SVector3 vectorDivide(SVector3 a, double s)
{
    return a / s;
}

// A zero vector is divided 0 by 0 and comes back as NaN components, so planeNormal yields NaN for
// three points on one line.
SVector3 normalizedVector(SVector3 a)
{
    return a / std::sqrt(dot(a, a));
}

// The order of the points decides the side: (0,0,0), (1,0,0), (0,1,0) give (0,0,-1).
SVector3 planeNormal(SVector3 p0, SVector3 p1, SVector3 p2)
{
    return normalizedVector(crossProduct(p2 - p0, p1 - p0));
}

double pointDistance(SVector3 p, SVector3 q)
{
    const SVector3 d = q - p;
    return std::sqrt(dot(d, d));
}

double angleBetweenVectors(SVector3 a, SVector3 b)
{
    const double angle = std::acos(dot(a, b) / (std::sqrt(dot(a, a)) * std::sqrt(dot(b, b))));
    if (std::isnan(angle))
        return angle;
    if (angle < DBL_MIN || angle > DBL_MAX)
        return 0.0;
    return angle;
}

bool segmentCrossesPlane(SVector3 p0, SVector3 p1, SVector3 p2, SVector3 e0, SVector3 e1,
                         SVector3 &normal, double &offset)
{
    // Both outputs are written whatever the result; they describe the plane as normal · p + offset
    // = 0, the form linePlaneIntersection takes. An end lying on the plane makes the product 0,
    // which is no crossing.
    normal = planeNormal(p0, p1, p2);
    offset = -dot(normal, p0);
    return (dot(normal, e1) + offset) * (dot(normal, e0) + offset) < 0;
}

SVector3 linePlaneIntersection(SVector3 normal, SVector3 e0, SVector3 e1, double offset)
{
    const SVector3 u = normalizedVector(e1 - e0);
    const double denominator = dot(normal, u);
    if (denominator == 0.0)
        return e0;
    // As u has length 1, t is a signed distance from e0 and is not limited to the segment. With
    // normal (0,0,1), offset -2, e0 at the origin and e1 = (0,0,5), t is 2 and the result (0,0,2).
    const double t = -(dot(normal, e0) + offset) / denominator;
    return e0 + u * t;
}

bool pointInPolygon(SVector3 p, const SVector3 *polygon, int count)
{
    if (count <= 0 || !polygon)
        return false;
    int crossings = 0;
    for (int i = 0; i < count; ++i) {
        const SVector3 &vi = polygon[i];
        const SVector3 &vn = polygon[(i + 1) % count];
        const double ax = p.x - vi.x, ay = p.y - vi.y;
        const double bx = p.x - vn.x, by = p.y - vn.y;
        // A vertex level with p counts as below it, so a corner shared by two edges is not counted
        // twice.
        if ((ay >= 0 && by >= 0) || (ay < 0 && by < 0))
            continue;
        // The products are compared instead of dividing for the crossing's x; both branches count
        // edges that pass p's height to its left. For p = (1,1) in the square from (0,0) to (2,2),
        // just the edge at x = 0 counts, so p is inside.
        if (ay < 0 && 0 <= by) {
            if (bx * ay < ax * by)
                ++crossings;
        } else if (bx * ay > ax * by) {
            ++crossings;
        }
    }
    return crossings % 2 == 1;
}

double triangleTopZ(SVector3 a, SVector3 b, SVector3 c)
{
    return std::fmax(a.z, std::fmax(b.z, c.z));
}

SVector3 cubicBezierPoint(SVector3 p0, SVector3 p1, SVector3 p2, SVector3 p3, double t)
{
    const double u = 1.0 - t;
    return p0 * (u * u * u) + p1 * (3 * t * u * u) + p2 * (3 * t * t * u) + p3 * (t * t * t);
}

SVector3 transformPoint(SVector3 p, const double *m)
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

SQuaternion SQuaternion::fromAxisAngle(double ax, double ay, double az, double degrees)
{
    const double half = degrees / 180.0 * 3.141592653589793 * 0.5;
    const double s = std::sin(half);
    return {ax * s, ay * s, az * s, std::cos(half)};
}

double *SQuaternion::toMatrix(double *m) const
{
    if (!m)
        return nullptr;
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0;
    // These terms give a pure rotation for a unit quaternion only; nothing is rescaled here.
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y + w * z);
    m[2] = 2 * (x * z - w * y);
    m[4] = 2 * (x * y - w * z);
    m[5] = 1 - 2 * (x * x + z * z);
    m[6] = 2 * (y * z + w * x);
    m[8] = 2 * (x * z + w * y);
    m[9] = 2 * (y * z - w * x);
    m[10] = 1 - 2 * (x * x + y * y);
    m[15] = 1;
    return m;
}

SQuaternion SQuaternion::slerp(const SQuaternion &q0, SQuaternion &q1, double t)
{
    if (q0.x == q1.x && q0.y == q1.y && q0.z == q1.z && q0.w == q1.w)
        return q0;
    double c = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    // q and -q are the same rotation, so flipping q1 makes the blend take the shorter arc.
    if (c < 0) {
        q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
        c = -c;
    }
    double s0 = 1 - t;
    double s1 = t;
    // Near c = 1 the sine of theta approaches 0 and the division loses its meaning, so close
    // rotations keep the linear weights.
    if (1 - c > 0.1) {
        const double theta = std::acos(c);
        s0 = std::sin((1 - t) * theta) / std::sin(theta);
        s1 = std::sin(t * theta) / std::sin(theta);
    }
    return {s0 * q0.x + s1 * q1.x, s0 * q0.y + s1 * q1.y, s0 * q0.z + s1 * q1.z, s0 * q0.w + s1 * q1.w};
}

void transposeMatrix4(const double *source, double *target)
{
    double t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[4 * i + j] = source[4 * j + i];
    for (int i = 0; i < 16; ++i)
        target[i] = t[i];
}

// In the column-major layout of transformPoint the product applies a to a point first, then b.
void multiplyMatrix4(const double *a, const double *b, double *target)
{
    double t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * i + k] * b[4 * k + j];
            t[4 * i + j] = sum;
        }
    for (int i = 0; i < 16; ++i)
        target[i] = t[i];
}

double determinant4(const double *m)
{
    double det = 0.0;
    for (int c = 0; c < 4; ++c) {
        const double term = m[c] * minor3(m, 0, c);
        det += (c % 2 == 0) ? term : -term;
    }
    return det;
}

void adjugateMatrix4(const double *source, double *target)
{
    double t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double cofactor = ((i + j) % 2 == 0 ? 1.0 : -1.0) * minor3(source, i, j);
            // Storing cofactor (i, j) at (j, i) is the transposition that lets invertMatrix4 just
            // divide by the determinant.
            t[4 * j + i] = cofactor;
        }
    for (int i = 0; i < 16; ++i)
        target[i] = t[i];
}

void invertMatrix4(const double *source, double *target)
{
    const double det = determinant4(source);
    // Only an exact 0 is refused; a nearly singular matrix is still divided by its tiny
    // determinant.
    if (det == 0.0) {
        std::fputs("Inverse not Possible determinant is 0\n", stdout);
        std::fflush(stdout);
        return;
    }
    double adj[16];
    adjugateMatrix4(source, adj);
    for (int i = 0; i < 16; ++i)
        target[i] = adj[i] / det;
}
