// Width available inside a frame, followed as the window or the layout changes.
import { useLayoutEffect, useState, type RefObject } from 'react';

export function useLargeurCadre(cadre: RefObject<HTMLElement | null>): number {
  const [largeur, setLargeur] = useState(0);
  useLayoutEffect(() => {
    const el = cadre.current;
    if (!el) return;
    const lire = () => setLargeur(el.clientWidth);
    lire();
    const obs = typeof ResizeObserver === 'function' ? new ResizeObserver(lire) : null;
    obs?.observe(el);
    return () => obs?.disconnect();
  }, [cadre]);
  return largeur;
}
