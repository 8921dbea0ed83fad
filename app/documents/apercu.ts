// Paging and zoom of the on-screen A4 preview.
import type { DocumentA4, Orientation } from './modele';
import { LIGNES_PAR_PAGE } from './html';

export type ModeZoom = 'width' | 'page' | 'manual';

export const ECHELLE_MIN = 0.2;
export const ECHELLE_MAX = 2;
export const PAS_ZOOM = 0.12;

/** The A4 sheet at 96 px per inch. */
export const tailleFeuille = (o: Orientation) => (o === 'landscape' ? { l: 1123, h: 794 } : { l: 794, h: 1123 });

export interface PageApercu {
  debut: number;
  fin: number;
  derniere: boolean;
}

/** Sheets and sections make one page; a bare table is cut every 18 (portrait) or 12 (landscape) rows. */
export function pagesApercu(doc: DocumentA4): PageApercu[] {
  const n = doc.lignes.length;
  const unePage = (doc.pairesFiche?.length ?? 0) > 0 || (doc.sections?.length ?? 0) > 0;
  const parPage = LIGNES_PAR_PAGE[doc.orientation === 'landscape' ? 'landscape' : 'portrait'];
  if (unePage || n <= parPage) return [{ debut: 0, fin: n, derniere: true }];
  const pages: PageApercu[] = [];
  for (let debut = 0; debut < n; debut += parPage) {
    const fin = Math.min(n, debut + parPage);
    pages.push({ debut, fin, derniere: fin === n });
  }
  return pages;
}

export const bornerEchelle = (e: number) => Math.min(ECHELLE_MAX, Math.max(ECHELLE_MIN, e));

/** Scale that fits the width (or the whole page), never above 100 %. */
export function echelleAjustee(
  mode: 'width' | 'page',
  zoneL: number,
  zoneH: number,
  feuilleL: number,
  hauteurContenu: number,
  feuilleH: number,
): number {
  const dispoL = Math.max(240, zoneL - 20);
  const dispoH = Math.max(240, zoneH - 20);
  let e = dispoL / feuilleL;
  if (mode === 'page') e = Math.min(e, dispoH / Math.max(hauteurContenu, feuilleH));
  return bornerEchelle(Math.round(Math.min(1, e) * 10000) / 10000);
}

/** One step of the "−" / "+" buttons. */
export const pasZoom = (echelle: number, sens: 1 | -1) =>
  bornerEchelle(Math.round((echelle + sens * PAS_ZOOM) * 1000) / 1000);

export const pourcentage = (echelle: number) => `${Math.round(echelle * 100)} %`;
