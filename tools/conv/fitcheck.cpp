/*
 * Decides how a disk maps onto a raw image and names each way it falls short. planRawImage walks
 * every track index, turns it into a cylinder and head by the disk's media, and gives each place
 * of the geometry the first record with its R, listing missing, surplus and imperfect records.
 * checkRecord judges the chosen records, and lossCode and describeLoss render a Loss through
 * kLossTexts.
 */
#include "fitcheck.h"

#include <cstdio>

namespace {

constexpr std::int32_t kMaxSectorsPerTrack = 255;
constexpr std::int32_t kMaxSectorSize = 16384;
constexpr std::uint8_t kMaxSizeCode = 7; // 16384 bytes

struct LossText {
  LossKind kind;
  const char* code;
  const char* text; // a printf format taking the loss's value
};
constexpr LossText kLossTexts[] = {
    {LossKind::TrackMissing, "track-missing", "track missing"},
    {LossKind::SectorMissing, "sector-missing", "sector missing"},
    {LossKind::BadStatus, "status", "status 0x%02X not kept"},
    {LossKind::DeletedMark, "deleted-mark", "deleted-data mark not kept"},
    {LossKind::SingleDensity, "single-density", "single density (FM) not kept"},
    {LossKind::SizeCode, "size-code", "size code %d, not the geometry's"},
    {LossKind::DataLength, "data-length", "%d data bytes, not 128 << N"},
    {LossKind::ForeignId, "foreign-id", "C or H not the track's, ID not kept"},
    {LossKind::DuplicateId, "duplicate-id", "duplicate ID, record dropped"},
    {LossKind::RecordOutside, "record-outside", "R outside the geometry, record dropped"},
    {LossKind::TrackOutside, "track-outside", "track outside the geometry, %d records dropped"},
};

const LossText& textOf(LossKind kind) {
  for (const LossText& entry : kLossTexts) {
    if (entry.kind == kind) return entry;
  }
  // Every LossKind has an entry, so this fallback is reached only by a value outside the
  // enumerators.
  return kLossTexts[0];
}

// 128 << N, or -1 for a size code no sector of a floppy disk has (and no shift could take).
std::int32_t nominalLength(std::uint8_t n) { return n <= kMaxSizeCode ? 128 << n : -1; }

std::int32_t placeOf(const Geometry& geometry, std::int32_t c, std::int32_t h, std::int32_t r) {
  // R counts from 1. With 2 heads and 8 sectors, C 1, H 1, R 5 is place (1 × 2 + 1) × 8 + 4 = 28.
  return (c * geometry.heads + h) * geometry.sectors + r - 1;
}

// The losses of the record chosen for place (cylinder, head, R).
void checkRecord(const DiskSector& sector, std::int32_t cylinder, std::int32_t head,
                 const Geometry& geometry, Loss loss, std::vector<Loss>& losses) {
  // `loss` is a by-value template carrying disk, track, C, H and R. Each add overwrites kind and
  // value and appends a copy, so one record can yield several losses.
  auto add = [&](LossKind kind, std::int32_t value) {
    loss.kind = kind;
    loss.value = value;
    losses.push_back(loss);
  };
  if (sector.c != cylinder || sector.h != head) add(LossKind::ForeignId, 0);
  const std::int32_t nominal = nominalLength(sector.n);
  // DataLength is measured against the record's own N, so a record with N 2 and 512 bytes on a
  // 1024-byte geometry gives only SizeCode. For N above 7, nominal is -1, which matches neither
  // size nor length, so both are reported.
  if (nominal != geometry.sectorSize) add(LossKind::SizeCode, sector.n);
  if (sector.dataLength != nominal) add(LossKind::DataLength, sector.dataLength);
  // A deleted-data mark shows in the status too (0x10): one loss says both.
  if (sector.deleted != 0 || sector.status == kStatusDeleted) add(LossKind::DeletedMark, 0);
  if (sector.status != 0 && sector.status != kStatusDeleted)
    add(LossKind::BadStatus, sector.status);
  if ((sector.density & kDensityFm) != 0) add(LossKind::SingleDensity, 0);
}

} // namespace

const char* lossCode(LossKind kind) { return textOf(kind).code; }

void describeLoss(const Loss& loss, char* text, std::size_t size) {
  char what[96];
  std::snprintf(what, sizeof what, textOf(loss.kind).text, loss.value);
  // Whole-track losses carry R -1 and print "-"; a dropped record with R 0 prints 0.
  char r[16] = "-";
  if (loss.r >= 0) std::snprintf(r, sizeof r, "%d", loss.r);
  std::snprintf(text, size, "disk %d, track %d, C %d, H %d, R %s: %s", loss.disk, loss.track,
                loss.c, loss.h, r, what);
}

bool isRawGeometry(const Geometry& geometry) {
  // A power of two has one bit set, so x & (x - 1) is 0: 512 & 511 = 0, but 768 & 767 = 512.
  const bool sizeIsPowerOfTwo = geometry.sectorSize >= 128 &&
                                geometry.sectorSize <= kMaxSectorSize &&
                                (geometry.sectorSize & (geometry.sectorSize - 1)) == 0;
  // The limit of 164 for cylinders × heads, together with at most 255 sectors, keeps every place
  // index below RawPlan::kMaxPlaces.
  return geometry.heads >= 1 && geometry.heads <= 2 && geometry.cylinders >= 1 &&
         geometry.cylinders * geometry.heads <= Disk::kTrackCount && geometry.sectors >= 1 &&
         geometry.sectors <= kMaxSectorsPerTrack && sizeIsPowerOfTwo;
}

void planRawImage(const Disk& disk, const Geometry& geometry, std::int32_t diskNumber,
                  RawPlan& plan, std::vector<Loss>& losses) {
  plan.geometry = geometry;
  const std::int32_t places = geometry.cylinders * geometry.heads * geometry.sectors;
  for (std::int32_t p = 0; p < places; ++p)
    plan.source[p] = -1;

  auto placeLoss = [&](std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                       LossKind kind, std::int32_t value) {
    losses.push_back(Loss{diskNumber, track, c, h, r, kind, value});
  };
  for (std::int32_t t = 0; t < Disk::kTrackCount; ++t) {
    const DiskTrack& track = disk.tracks[t];
    const std::int32_t cylinder = trackCylinder(disk, t);
    const std::int32_t head = trackHead(disk, t);
    const bool inside = cylinder < geometry.cylinders && head < geometry.heads;
    // An absent or empty track inside the geometry yields one TrackMissing with R -1 rather than a
    // SectorMissing for each R. Outside the geometry it yields nothing.
    if (!track.present || track.count == 0) {
      if (inside) placeLoss(t, cylinder, head, -1, LossKind::TrackMissing, 0);
      continue;
    }
    if (!inside) {
      placeLoss(t, cylinder, head, -1, LossKind::TrackOutside, track.count);
      continue;
    }
    // Records are stored in any order: each place takes the first record with its R.
    for (std::int32_t k = track.first; k < track.first + track.count; ++k) {
      const DiskSector& sector = disk.sectors[k];
      if (sector.r < 1 || sector.r > geometry.sectors) {
        placeLoss(t, sector.c, sector.h, sector.r, LossKind::RecordOutside, 0);
        continue;
      }
      std::int32_t& source = plan.source[placeOf(geometry, cylinder, head, sector.r)];
      // The first record to claim a place keeps it; later records with the same R are dropped.
      if (source >= 0) {
        placeLoss(t, sector.c, sector.h, sector.r, LossKind::DuplicateId, 0);
        continue;
      }
      source = k;
      // The SectorMissing kind here is only a placeholder, which checkRecord replaces on each loss
      // it adds.
      checkRecord(sector, cylinder, head, geometry,
                  Loss{diskNumber, t, sector.c, sector.h, sector.r, LossKind::SectorMissing, 0},
                  losses);
    }
    // This runs after all of the track's records, so only R values that no record claimed are
    // reported.
    for (std::int32_t r = 1; r <= geometry.sectors; ++r) {
      if (plan.source[placeOf(geometry, cylinder, head, r)] < 0)
        placeLoss(t, cylinder, head, r, LossKind::SectorMissing, 0);
    }
  }
  // Places no track index reaches: the second side of a disk whose table has one.
  for (std::int32_t c = 0; c < geometry.cylinders; ++c) {
    for (std::int32_t h = 0; h < geometry.heads; ++h) {
      // trackIndex gives -1 here, for example for head 1 of each cylinder when single-sided media
      // is planned as a two-head image. These losses carry track -1 and follow all the
      // track-ordered ones.
      if (trackIndex(disk, c, h) < 0) placeLoss(-1, c, h, -1, LossKind::TrackMissing, 0);
    }
  }
}
