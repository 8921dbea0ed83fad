import { useEffect, useState } from 'react';

// Narrow screens: the viewer keeps its controls on one compact row, a menu holding the rest.
const REQUETE_ETROIT = '(max-width: 639px)';
export function useEcranEtroit(): boolean {
  const [etroit, setEtroit] = useState(
    () => typeof window !== 'undefined' && window.matchMedia?.(REQUETE_ETROIT).matches === true,
  );
  useEffect(() => {
    const mq = window.matchMedia?.(REQUETE_ETROIT);
    if (!mq) return;
    const suivre = () => setEtroit(mq.matches);
    suivre();
    mq.addEventListener('change', suivre);
    return () => mq.removeEventListener('change', suivre);
  }, []);
  return etroit;
}
