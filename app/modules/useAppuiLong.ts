// Touch and hold on a list cell shows its whole value in a bubble (touch screens have no
// tooltip); the tap that ends the hold then opens nothing.
import { useEffect, useRef, useState, type MouseEvent, type PointerEvent } from 'react';

export interface Bulle {
  texte: string;
  haut: number;
  bas: number;
  /** Too close to the top of the window: the bubble goes under the cell. */
  dessous: boolean;
}

const DELAI = 500;
const TOLERANCE = 10;

export function useAppuiLong() {
  const [bulle, setBulle] = useState<Bulle | null>(null);
  const minuterie = useRef<ReturnType<typeof setTimeout> | null>(null);
  const depart = useRef<{ x: number; y: number } | null>(null);
  const tenu = useRef(false);

  const annuler = () => {
    if (minuterie.current) clearTimeout(minuterie.current);
    minuterie.current = null;
    depart.current = null;
  };

  useEffect(() => {
    if (!bulle) return;
    const fermer = () => setBulle(null);
    const delai = setTimeout(fermer, 4000);
    window.addEventListener('pointerdown', fermer, true);
    window.addEventListener('scroll', fermer, true);
    return () => {
      clearTimeout(delai);
      window.removeEventListener('pointerdown', fermer, true);
      window.removeEventListener('scroll', fermer, true);
    };
  }, [bulle]);

  useEffect(
    () => () => {
      if (minuterie.current) clearTimeout(minuterie.current);
    },
    [],
  );

  /** Handlers of a cell whose whole value is `texte`. */
  const proprietes = (texte: string) => ({
    onPointerDown: (e: PointerEvent<HTMLElement>) => {
      if (e.pointerType === 'mouse' || texte.trim() === '') return;
      annuler();
      tenu.current = false;
      depart.current = { x: e.clientX, y: e.clientY };
      const cible = e.currentTarget;
      minuterie.current = setTimeout(() => {
        minuterie.current = null;
        tenu.current = true;
        const r = cible.getBoundingClientRect();
        setBulle({ texte, haut: r.top, bas: r.bottom, dessous: r.top < 90 });
      }, DELAI);
    },
    onPointerMove: (e: PointerEvent<HTMLElement>) => {
      const d = depart.current;
      if (d && Math.hypot(e.clientX - d.x, e.clientY - d.y) > TOLERANCE) annuler();
    },
    onPointerUp: annuler,
    onPointerCancel: annuler,
    onContextMenu: (e: MouseEvent<HTMLElement>) => {
      if (tenu.current || minuterie.current) e.preventDefault();
    },
    onClickCapture: (e: MouseEvent<HTMLElement>) => {
      if (!tenu.current) return;
      tenu.current = false;
      e.stopPropagation();
      e.preventDefault();
    },
  });

  return { bulle, proprietes };
}
