// Rows in view only: long lists (tens of thousands of records) render the rows the
// window shows plus a margin, with spacers keeping every row reachable by scrolling.
import { useLayoutEffect, useState, type RefObject } from 'react';

export interface Plage {
  debut: number;
  fin: number;
}

/** Rows to render for a scroll position (pure, so it can be tested). */
export function plageVisible(
  nombre: number,
  hauteurLigne: number,
  hautDuCorps: number,
  defilement: number,
  hauteurFenetre: number,
  marge = 12,
): Plage {
  if (nombre <= 0) return { debut: 0, fin: 0 };
  const premier = Math.floor((defilement - hautDuCorps) / hauteurLigne);
  const dernier = Math.ceil((defilement + hauteurFenetre - hautDuCorps) / hauteurLigne);
  const debut = Math.min(nombre, Math.max(0, premier - marge));
  const fin = Math.min(nombre, Math.max(debut, dernier + marge));
  return { debut, fin };
}

/** Follows the window's scroll and size; `corps` is the element the rows start in. */
export function usePlageVisible(corps: RefObject<HTMLElement | null>, nombre: number, hauteurLigne: number): Plage {
  const [plage, setPlage] = useState<Plage>(() => ({ debut: 0, fin: Math.min(nombre, 40) }));
  useLayoutEffect(() => {
    let image = 0;
    const calculer = () => {
      image = 0;
      const el = corps.current;
      if (!el) return;
      const haut = el.getBoundingClientRect().top + window.scrollY;
      const p = plageVisible(nombre, hauteurLigne, haut, window.scrollY, window.innerHeight || 800);
      setPlage((q) => (q.debut === p.debut && q.fin === p.fin ? q : p));
    };
    const planifier = () => {
      if (!image) image = requestAnimationFrame(calculer);
    };
    calculer();
    window.addEventListener('scroll', planifier, { passive: true });
    window.addEventListener('resize', planifier);
    return () => {
      if (image) cancelAnimationFrame(image);
      window.removeEventListener('scroll', planifier);
      window.removeEventListener('resize', planifier);
    };
  }, [corps, nombre, hauteurLigne]);
  return plage;
}
