// The clip of a page as the extractor needs it: an intersection of filled
// paths in page points, asked only whether a point lies inside. Curves are
// flattened when a path is added, so the test is a polygon test.
#pragma once

#include <memory>
#include <vector>

class TvlClipRegion {
public:
  struct Point {
    double X, Y;
  };
  // One closed polygon per subpath.
  using Contour = std::vector<Point>;

  // The whole rectangle (Left, Bottom) to (Right, Top) is visible.
  void SetRect(double Left, double Bottom, double Right, double Top);
  // Intersects the region with the filled area of Contours (EvenOdd: the
  // even-odd rule, else nonzero winding).
  void Intersect(std::vector<Contour> Contours, bool EvenOdd);
  bool Contains(double X, double Y) const;
  // True when the region is its bounds (only rectangles were intersected).
  bool IsRectangular() const { return Areas_.empty(); }
  // A box holding every visible point (empty, Right < Left, when nothing is).
  void Bounds(double& Left, double& Bottom, double& Right, double& Top) const;

  // Appends a cubic Bezier from the contour's last point, flattened (nothing
  // for an empty contour).
  static void AddBezier(Contour& C, Point P1, Point P2, Point P3);

private:
  struct Area {
    std::vector<Contour> Contours;
    bool EvenOdd;
    double MinX, MinY, MaxX, MaxY;  // bounds, for a quick rejection
  };
  static bool AreaContains(const Area& A, double X, double Y);
  static constexpr size_t kMaxAreas = 32;

  // The rectangles of the clip collapse into one bound; only other shapes
  // are kept as areas. Areas never change once made, so copies of a region
  // (a clip saved with the graphics state) share them.
  double Left_ = 0, Bottom_ = 0, Right_ = 0, Top_ = 0;
  std::vector<std::shared_ptr<const Area>> Areas_;
};
