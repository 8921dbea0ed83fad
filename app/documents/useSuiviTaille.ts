// The viewers fit their sheet again whenever the window or their own zone changes size.
import { useEffect, type RefObject } from 'react';

export function useSuiviTaille(zone: RefObject<HTMLElement | null>, ajuster: () => void): void {
  useEffect(() => {
    const z = zone.current;
    window.addEventListener('resize', ajuster);
    const obs = typeof ResizeObserver !== 'undefined' && z ? new ResizeObserver(() => ajuster()) : null;
    if (obs && z) obs.observe(z);
    return () => {
      window.removeEventListener('resize', ajuster);
      obs?.disconnect();
    };
  }, [zone, ajuster]);
}
