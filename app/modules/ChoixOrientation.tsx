// Portrait / landscape choice of one kind of A4 document, remembered on this device.
// It follows changes made elsewhere (the preview dialog, the settings) while it is shown.
import { useEffect, useState } from 'react';
import { ChoixOrientation as Choix } from '../documents/ChoixOrientation';
import {
  EVENEMENT_ORIENTATION,
  memoriserOrientation,
  orientationMemorisee,
  orientationRecommandee,
  type Orientation,
  type TypeDocument,
} from '../documents/orientation';

export function ChoixOrientation({ type, compact = false }: { type: TypeDocument; compact?: boolean }) {
  const [courante, setCourante] = useState<Orientation>(() => orientationMemorisee(type));
  useEffect(() => {
    const relire = () => setCourante(orientationMemorisee(type));
    relire();
    window.addEventListener(EVENEMENT_ORIENTATION, relire);
    return () => window.removeEventListener(EVENEMENT_ORIENTATION, relire);
  }, [type]);
  return (
    <Choix
      valeur={courante}
      recommandee={orientationRecommandee(type)}
      compact={compact}
      onChange={(o) => memoriserOrientation(type, o)}
    />
  );
}
