#pragma once

// A 3-vector of doubles, used by value everywhere.
struct SVector3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    SVector3() = default;
    SVector3(double x, double y, double z) : x(x), y(y), z(z) {}

    SVector3 operator+(const SVector3 &b) const { return {x + b.x, y + b.y, z + b.z}; }
    SVector3 operator-(const SVector3 &b) const { return {x - b.x, y - b.y, z - b.z}; }
    SVector3 operator*(double s) const { return {x * s, y * s, z * s}; }
    SVector3 operator/(double s) const { return {x / s, y / s, z / s}; }
    bool operator==(const SVector3 &b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const SVector3 &b) const { return !(*this == b); }
};

SVector3 crossProduct(SVector3 a, SVector3 b);
SVector3 vectorDifference(SVector3 a, SVector3 b);
SVector3 vectorSum(SVector3 a, SVector3 b);
SVector3 vectorDivide(SVector3 a, double s);
SVector3 normalizedVector(SVector3 a);
// Normal of the plane through three points: (p2 - p0) x (p1 - p0), normalised.
SVector3 planeNormal(SVector3 p0, SVector3 p1, SVector3 p2);
double pointDistance(SVector3 p, SVector3 q);
// Radians; results outside the normal double range read as 0, NaN stays.
double angleBetweenVectors(SVector3 a, SVector3 b);
// True when the segment's ends lie strictly on opposite sides of the plane.
bool segmentCrossesPlane(SVector3 p0, SVector3 p1, SVector3 p2, SVector3 e0, SVector3 e1,
                         SVector3 &normal, double &offset);
SVector3 linePlaneIntersection(SVector3 normal, SVector3 e0, SVector3 e1, double offset);
// Crossing-number test in the x-y plane.
bool pointInPolygon(SVector3 p, const SVector3 *polygon, int count);
double triangleTopZ(SVector3 a, SVector3 b, SVector3 c);
SVector3 cubicBezierPoint(SVector3 p0, SVector3 p1, SVector3 p2, SVector3 p3, double t);
// Column-major 4x4 matrix, no perspective division.
SVector3 transformPoint(SVector3 p, const double *m);

struct SQuaternion
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;

    // The axis is used as given, not normalised; the angle is in degrees.
    static SQuaternion fromAxisAngle(double ax, double ay, double az, double degrees);
    // Writes the rotation matrix (column-major); a null target writes nothing.
    double *toMatrix(double *target) const;
    // Negates q1 in place when the two lie on opposite hemispheres.
    static SQuaternion slerp(const SQuaternion &q0, SQuaternion &q1, double t);
};

void transposeMatrix4(const double *source, double *target);
void multiplyMatrix4(const double *a, const double *b, double *target);
double determinant4(const double *m);
void adjugateMatrix4(const double *source, double *target);
// Leaves the target untouched and prints a notice for a singular matrix.
void invertMatrix4(const double *source, double *target);
