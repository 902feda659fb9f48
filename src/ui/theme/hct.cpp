/*
 * Converts sRGB colours to CAM16 hue and chroma plus L* tone, and finds the sRGB colour for a
 * wished hue, chroma and tone. The way back, Hct::solve(), first tries findResultByJ(); if that
 * reports 0, bisectToLimit() searches the gamut's surface at the wished luminance. Both directions
 * share viewing conditions that are computed on first use, and the solver adds tables derived from
 * them. Linear RGB and Y run from 0 to 100 throughout, and hues are degrees in the public
 * functions but radians inside the solver.
 */
#include "hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace hct {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

// The rows yield X, Y and Z. Each row sums to the white point over 100, so linear white (100, 100,
// 100) lands on kWhitePointD65. The middle row must stay equal to kYFromLinrgb, or the solver
// would aim at another luminance than lstarFromArgb() measures.
constexpr Mat3 kSrgbToXyz = {{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};

constexpr Mat3 kXyzToCam16Rgb = {{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};

constexpr Vec3 kWhitePointD65 = {95.047, 100.0, 108.883};

// Treats v as a column: each result is one row of m times v, despite the order of the arguments.
Vec3 multiply(const Vec3 &v, const Mat3 &m)
{
    return {v[0] * m[0][0] + v[1] * m[0][1] + v[2] * m[0][2],
            v[0] * m[1][0] + v[1] * m[1][1] + v[2] * m[1][2],
            v[0] * m[2][0] + v[1] * m[2][1] + v[2] * m[2][2]};
}

// The product applies b first and then a.
Mat3 multiply(const Mat3 &a, const Mat3 &b)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

// Adjugate divided by the determinant; m must be invertible.
Mat3 inverse(const Mat3 &m)
{
    const double a = m[0][0], b = m[0][1], c = m[0][2];
    const double d = m[1][0], e = m[1][1], f = m[1][2];
    const double g = m[2][0], h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {{
        {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
        {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
        {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det},
    }};
}

double signum(double x)
{
    return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0);
}

double lerp(double start, double stop, double amount)
{
    return (1.0 - amount) * start + amount * stop;
}

int channel(QRgb argb, int shift)
{
    return int((argb >> shift) & 0xFF);
}

// sRGB component (0-255) to linear RGB (0-100).
double linearized(int component)
{
    const double normalized = component / 255.0;
    // The curve is linear near black: component 10 (0.0392) takes this branch and gives about
    // 0.304, while 11 (0.0431) already takes the power branch.
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// Linear RGB (0-100) to an sRGB component (0-255), unrounded.
double trueDelinearized(double component)
{
    const double normalized = component / 100.0;
    const double delinearized = normalized <= 0.0031308
                                    ? normalized * 12.92
                                    : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return delinearized * 255.0;
}

int delinearized(double component)
{
    // The clamp absorbs small overshoots, such as the 100.01 that findResultByJ() still accepts.
    return std::clamp(int(std::round(trueDelinearized(component))), 0, 255);
}

// qRgb() sets alpha to 255, so no colour built here equals 0. That is what lets findResultByJ()
// use 0 for "no result".
QRgb argbFromRgb(int r, int g, int b)
{
    return qRgb(r, g, b);
}

QRgb argbFromLinrgb(const Vec3 &linrgb)
{
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

// The two branches meet at e: kappa * e is 8, and (8 + 16) / 116 equals the cube root of e, 6/29.
double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

// Undoes labF(), choosing the branch by the cube. For L* 50, ft is 66/116 = 0.569 and its cube
// 0.184, so yFromLstar(50) is about 18.4.
double labInvf(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa;
}

// Constants of the viewing environment, used by both the forward model and the solver. rgbD holds
// the per-channel factors that discount the tint of the white point, fl scales responses by the
// adapting luminance, and aw is the achromatic response of white, against which lightness is
// measured.
struct ViewingConditions {
    double n;
    double aw;
    double nbb;
    double ncb;
    double c;
    double nc;
    Vec3 rgbD;
    double fl;
    double fLRoot;
    double z;
};

ViewingConditions makeStandardConditions()
{
    // With Y of about 18.4 for L* 50 this comes to about 11.7.
    const double adaptingLuminance = 200.0 / kPi * yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;
    const Vec3 w = multiply(kWhitePointD65, kXyzToCam16Rgb);
    // A surround of 2 gives f = 1.0, so c below becomes 0.69, the top end of the first lerp.
    const double f = 0.8 + surround / 10.0;
    const double c =
        f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    const double d = std::clamp(
        f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0)), 0.0, 1.0);
    ViewingConditions vc{};
    vc.nc = f;
    vc.c = c;
    // Blends between full and no adaptation: with d = 1 each channel of white would become 100,
    // with d = 0 the factor is 1 and nothing changes. Here d is about 0.85.
    for (int i = 0; i < 3; ++i)
        vc.rgbD[i] = d * (100.0 / w[i]) + 1.0 - d;
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    vc.n = yFromLstar(backgroundLstar) / kWhitePointD65[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;
    // White goes through the same response curve as any colour in cam16FromArgb(), so that white
    // itself comes out with a lightness of 100.
    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow(vc.fl * vc.rgbD[i] * w[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
    vc.fLRoot = std::pow(vc.fl, 0.25);
    return vc;
}

const ViewingConditions &standardConditions()
{
    // Initialised on the first call, after which all callers share the one constant object.
    static const ViewingConditions vc = makeStandardConditions();
    return vc;
}

// The solver's fixed tables, derived from the viewing conditions once.
struct SolverTables {
    Mat3 scaledDiscountFromLinrgb;
    Mat3 linrgbFromScaledDiscount;
    // Linear values where an sRGB component crosses from one integer to the next.
    std::array<double, 255> criticalPlanes;
};

SolverTables makeSolverTables()
{
    const ViewingConditions &vc = standardConditions();
    SolverTables t{};
    const Mat3 cam16FromLinrgb = multiply(kXyzToCam16Rgb, kSrgbToXyz);
    // Folds colour matrix, white discount and luminance scaling into one matrix, so that hueOf()
    // needs a single multiplication before the response curve.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.scaledDiscountFromLinrgb[i][j] = cam16FromLinrgb[i][j] * vc.rgbD[i] * vc.fl / 100.0;
    t.linrgbFromScaledDiscount = inverse(t.scaledDiscountFromLinrgb);
    // Entry i is the linear value for component i + 0.5, the point where rounding moves from i to
    // i + 1. The 256 components have 255 such borders. The formula is that of linearized(), whose
    // int parameter cannot take half steps.
    for (int i = 0; i < 255; ++i) {
        const double normalized = (i + 0.5) / 255.0;
        t.criticalPlanes[size_t(i)] = normalized <= 0.040449936
                                          ? normalized / 12.92 * 100.0
                                          : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
    }
    return t;
}

const SolverTables &solverTables()
{
    static const SolverTables tables = makeSolverTables();
    return tables;
}

constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};

// fmod() keeps the sign of its input, so 8 pi is added first; angles above -8 pi end up in [0, 2
// pi).
double sanitizeRadians(double angle)
{
    return std::fmod(angle + kPi * 8.0, kPi * 2.0);
}

// Expects input already scaled by fl / 100, as the solver's matrix does. The magnitude is
// compressed towards 400 and the sign put back afterwards, since pow() of a negative base with
// this exponent is NaN.
double chromaticAdaptation(double component)
{
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

// Solves y = 400x / (x + 27.13) for x. Magnitudes above 400, which the forward curve cannot reach,
// would make the quotient negative; max() holds it at 0 so that pow() does not return NaN.
double inverseChromaticAdaptation(double adapted)
{
    const double adaptedAbs = std::abs(adapted);
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Uses the same a and b formulas as cam16FromArgb(), and the two must agree. The result lies
// between -pi and pi, so callers compare hues with areInCyclicOrder() and not with a plain
// less-than.
double hueOf(const Vec3 &linrgb)
{
    const Vec3 sd = multiply(linrgb, solverTables().scaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(sd[0]);
    const double gA = chromaticAdaptation(sd[1]);
    const double bA = chromaticAdaptation(sd[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// True if, turning upwards from a, b is met before c. For a = 6, b = 0.5, c = 1 the distances wrap
// to 0.78 and 1.28, so the answer is true. If a equals c the arc has no length and the answer is
// false.
bool areInCyclicOrder(double a, double b, double c)
{
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

// Finds the point on the line from source to target whose given axis has the wanted value. The two
// must differ on that axis, or the division is by zero.
Vec3 setCoordinate(const Vec3 &source, double coordinate, const Vec3 &target, int axis)
{
    const double t =
        (coordinate - source[size_t(axis)]) / (target[size_t(axis)] - source[size_t(axis)]);
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

bool isBounded(double x)
{
    return 0.0 <= x && x <= 100.0;
}

// The n-th of the 12 edges of the RGB cube, cut by the plane of luminance y;
// none (a negative red) when the plane misses that edge.
Vec3 nthVertex(double y, int n)
{
    const double kR = kYFromLinrgb[0];
    const double kG = kYFromLinrgb[1];
    const double kB = kYFromLinrgb[2];
    // n runs through the four corner pairs (0,0), (0,100), (100,0), (100,100) for each free
    // channel: red for edges 0 to 3, green for 4 to 7, blue for 8 to 11. With y = 50, edge 0 would
    // need red 235 and is missed, while edge 4 is cut at green 69.9.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    const Vec3 none = {-1.0, -1.0, -1.0};
    if (n < 4) {
        const double g = coordA;
        const double b = coordB;
        const double r = (y - g * kG - b * kB) / kR;
        return isBounded(r) ? Vec3{r, g, b} : none;
    }
    if (n < 8) {
        const double b = coordA;
        const double r = coordB;
        const double g = (y - r * kR - b * kB) / kG;
        return isBounded(g) ? Vec3{r, g, b} : none;
    }
    const double r = coordA;
    const double g = coordB;
    const double b = (y - r * kR - g * kG) / kB;
    return isBounded(b) ? Vec3{r, g, b} : none;
}

// The luminance plane cuts the cube in a polygon. This walks its corners and narrows an arc of
// hues until left and right are the corners on either side of targetHue. The plane must cut the
// cube; solve() ensures that by handling the extreme tones itself.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue)
{
    Vec3 left = {-1.0, -1.0, -1.0};
    Vec3 right = left;
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0)
            continue;
        const double midHue = hueOf(mid);
        if (!initialized) {
            // The first corner stands at both ends, which means the whole circle.
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // While both ends are equal the order test is always false, so uncut lets the second
        // corner through. Later corners outside the current arc cannot narrow it and are passed
        // over.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

// Index of the nearest critical plane at or below an sRGB component: 10.2 gives 9, the border at
// 9.5. Component 0 gives -1, one before the table.
int criticalPlaneBelow(double x)
{
    return int(std::floor(x - 0.5));
}

// The counterpart above: 10.2 gives 10, the border at 10.5. Component 255 gives 255, one past the
// table.
int criticalPlaneAbove(double x)
{
    return int(std::ceil(x - 0.5));
}

// On the gamut's surface: the colour of luminance y nearest to the hue.
Vec3 bisectToLimit(double y, double targetHue)
{
    const auto segment = bisectToSegment(y, targetHue);
    Vec3 left = segment[0];
    double leftHue = hueOf(left);
    Vec3 right = segment[1];
    for (int axis = 0; axis < 3; ++axis) {
        const auto a = size_t(axis);
        // The segment does not move along this axis, so there is nothing to halve, and
        // setCoordinate() would divide by zero.
        if (left[a] == right[a])
            continue;
        int lPlane = -1;
        int rPlane = 255;
        if (left[a] < right[a]) {
            lPlane = criticalPlaneBelow(trueDelinearized(left[a]));
            rPlane = criticalPlaneAbove(trueDelinearized(right[a]));
        } else {
            lPlane = criticalPlaneAbove(trueDelinearized(left[a]));
            rPlane = criticalPlaneBelow(trueDelinearized(right[a]));
        }
        // The widest span, -1 to 255, is 256 planes, which eight halvings bring down to 1.
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1)
                break;
            // The planes are at least two apart here, so the middle lies strictly between them and
            // never reaches the out-of-table ends -1 and 255.
            const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
            const double midPlaneCoordinate = solverTables().criticalPlanes[size_t(mPlane)];
            const Vec3 mid = setCoordinate(left, midPlaneCoordinate, right, axis);
            const double midHue = hueOf(mid);
            // Keeps the half whose hues enclose the target. Only leftHue is tracked, because the
            // test does not need the hue at the right end.
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    // In each channel both ends now lie between neighbouring rounding borders, so their midpoint
    // is as good as either.
    return {(left[0] + right[0]) / 2.0, (left[1] + right[1]) / 2.0, (left[2] + right[2]) / 2.0};
}

// Newton's method on J; 0 when the wish lies outside the gamut.
QRgb findResultByJ(double hueRadians, double chroma, double y)
{
    // Only a starting guess, about 47 for y = 18.4; the rounds below correct it until the
    // luminance fits.
    double j = std::sqrt(y) * 11.0;
    const ViewingConditions &vc = standardConditions();
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        // From here to linrgb the steps of cam16FromArgb() are undone in reverse order. Zero
        // chroma or lightness is set apart to avoid dividing by zero.
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        // Solves t = p1 * |(a, b)| / (u + 0.305) for the length of (a, b), after writing u in
        // terms of p2, a and b.
        const double gamma =
            23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        // Inverts the linear formulas for p2, a and b. With a = b = 0 all three responses are
        // equal, which is a grey.
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled = {inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                             inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = multiply(scaled, solverTables().linrgbFromScaledDiscount);
        // A negative channel cannot be shown, so solve() has to fall back to the gamut's surface.
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return 0;
        const double fnj =
            kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        if (fnj <= 0)
            return 0;
        // The fifth round accepts what it has reached; earlier ones stop once the luminance is
        // within 0.002.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return 0;
            return argbFromLinrgb(linrgb);
        }
        // 2 * fn(j) / j stands in for the derivative.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return 0;
}

} // namespace

double yFromLstar(double lstar)
{
    return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

double lstarFromY(double y)
{
    return labF(y / 100.0) * 116.0 - 16.0;
}

double lstarFromArgb(QRgb argb)
{
    const Vec3 linrgb = {linearized(channel(argb, 16)), linearized(channel(argb, 8)),
                         linearized(channel(argb, 0))};
    // Only the Y component matters for tone.
    return lstarFromY(multiply(linrgb, kSrgbToXyz)[1]);
}

QRgb argbFromLstar(double lstar)
{
    // The luminance weights sum to 1, so a grey's linear channels equal its Y. L* 50 gives Y 18.4
    // and component 119.
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

double sanitizeDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    // fmod() keeps the sign, so -30 stays -30 and becomes 330 here.
    return degrees < 0 ? degrees + 360.0 : degrees;
}

double differenceDegrees(double a, double b)
{
    // For 350 and 10 the gap of 340 gives 180 - 160 = 20. Both hues must already lie within one
    // turn.
    return 180.0 - std::abs(std::abs(a - b) - 180.0);
}

Cam16 cam16FromArgb(QRgb argb)
{
    const ViewingConditions &vc = standardConditions();
    const Vec3 linrgb = {linearized(channel(argb, 16)), linearized(channel(argb, 8)),
                         linearized(channel(argb, 0))};
    const Vec3 xyz = multiply(linrgb, kSrgbToXyz);
    const Vec3 rgbT = multiply(xyz, kXyzToCam16Rgb);
    Vec3 adapted{};
    for (int i = 0; i < 3; ++i) {
        const double d = vc.rgbD[size_t(i)] * rgbT[size_t(i)];
        const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
        adapted[size_t(i)] = signum(d) * 400.0 * af / (af + 27.13);
    }
    const double rA = adapted[0];
    const double gA = adapted[1];
    const double bA = adapted[2];
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    const double atanDegrees = std::atan2(b, a) * 180.0 / kPi;
    const double hue = atanDegrees < 0      ? atanDegrees + 360.0
                       : atanDegrees >= 360 ? atanDegrees - 360.0
                                            : atanDegrees;
    const double hueRadians = hue * kPi / 180.0;
    const double ac = p2 * vc.nbb;
    // Lightness is the achromatic response relative to white's, so white gives 100 and black 0.
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fLRoot;
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // Greys have a and b near 0 and so almost no chroma. The 0.305 keeps the divisor above zero
    // for black, where u is 0.
    const double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    Cam16 cam;
    cam.hue = hue;
    cam.j = j;
    cam.q = q;
    cam.chroma = alpha * std::sqrt(j / 100.0);
    cam.m = cam.chroma * vc.fLRoot;
    cam.s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    cam.jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * cam.m);
    cam.astar = mstar * std::cos(hueRadians);
    cam.bstar = mstar * std::sin(hueRadians);
    return cam;
}

Hct Hct::fromArgb(QRgb argb)
{
    const Cam16 cam = cam16FromArgb(argb);
    // Tone is L* from the luminance and not the model's own j, so it can be held exactly by fixing
    // Y in solve().
    return {cam.hue, cam.chroma, lstarFromArgb(argb)};
}

QRgb Hct::solve(double hue, double chroma, double tone)
{
    // Without chroma, or at either end of the tone scale, a grey is the answer. Leaving early also
    // keeps y strictly between 0 and 100 for the steps below.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999)
        return argbFromLstar(tone);
    const double hueRadians = sanitizeDegrees(hue) / 180.0 * kPi;
    const double y = yFromLstar(tone);
    if (const QRgb exact = findResultByJ(hueRadians, chroma, y); exact != 0)
        return exact;
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

} // namespace hct
