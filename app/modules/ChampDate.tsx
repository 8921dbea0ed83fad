// Date field: DD/MM/YYYY text with a typing mask, checks while typing and a calendar
// popover (month and year lists, ten-year jumps, Monday-first grid).
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { useCoquilleOptionnelle } from '../coquille/contexte';
import {
  dateDuJour,
  editerDate,
  isoVersDateFr,
  masquerDate,
  segmentDate,
  validerDate,
  validerDateEnPlace,
  validerDatePartielle,
  MSG_DATE_OBLIGATOIRE,
  joursDansMois,
} from '../donnees/format';
import type { ColonneTelephone, Profil } from './agencement';

export const MOIS = [
  'Janvier',
  'Février',
  'Mars',
  'Avril',
  'Mai',
  'Juin',
  'Juillet',
  'Août',
  'Septembre',
  'Octobre',
  'Novembre',
  'Décembre',
];
export const JOURS_SEMAINE = ['Lu', 'Ma', 'Me', 'Je', 'Ve', 'Sa', 'Di'];
const ANNEE_MIN = 1920;
const ANNEE_MAX = 2050;
const ANNEES = Array.from({ length: ANNEE_MAX - ANNEE_MIN + 1 }, (_, i) => ANNEE_MIN + i);

/** Empty cells before the first day (Monday = 0) and the number of days. */
export function grilleMois(annee: number, mois0: number): { vides: number; jours: number } {
  const premier = new Date(annee, mois0, 1).getDay();
  return { vides: (premier + 6) % 7, jours: joursDansMois(annee, mois0 + 1) };
}

const deux = (n: number) => String(n).padStart(2, '0');

interface Props {
  cle: string;
  libelle: string;
  libelleCourt: string;
  valeur: string;
  obligatoire?: boolean;
  erreurFormulaire?: string;
  pourcentage?: number;
  profil?: Profil;
  ligne?: number;
  colonneTelephone?: ColonneTelephone;
  surChangement: (texte: string) => void;
  style?: CSSProperties;
  className?: string;
}

export function ChampDate({
  cle,
  libelle,
  libelleCourt,
  valeur,
  obligatoire = false,
  erreurFormulaire,
  pourcentage = 25,
  profil = 'modere',
  ligne = 0,
  colonneTelephone = 'full',
  surChangement,
  style,
  className,
}: Props) {
  const signalerSurcouche = useCoquilleOptionnelle()?.signalerSurcouche;
  const [ouvert, setOuvert] = useState(false);
  const [vueAnnee, setVueAnnee] = useState(() => new Date().getFullYear());
  const [vueMois, setVueMois] = useState(() => new Date().getMonth());
  const [erreur, setErreur] = useState<string | null>(null);
  const dernierToucher = useRef(0);
  const cadre = useRef<HTMLDivElement>(null);
  const saisie = useRef<HTMLInputElement>(null);
  const systeme = useRef<HTMLInputElement>(null);

  const controle = validerDate(valeur);
  const isoCourant = controle.valide ? controle.iso : undefined;

  const ouvrir = () => {
    const base = isoCourant
      ? new Date(Number(isoCourant.slice(0, 4)), Number(isoCourant.slice(5, 7)) - 1, 1)
      : new Date();
    setVueAnnee(Math.min(ANNEE_MAX, Math.max(ANNEE_MIN, base.getFullYear())));
    setVueMois(base.getMonth());
    setOuvert(true);
  };
  const fermer = () => setOuvert(false);

  // While open: Escape, a press outside and the shell's back action close it.
  useEffect(() => {
    if (!ouvert) return;
    const liberer = signalerSurcouche?.('calendrier', () => setOuvert(false));
    const surRetour = () => setOuvert(false);
    const surTouche = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        setOuvert(false);
        saisie.current?.focus();
      }
    };
    const surPression = (e: PointerEvent) => {
      if (cadre.current && !cadre.current.contains(e.target as Node)) setOuvert(false);
    };
    window.addEventListener('vestra-back-cal', surRetour);
    window.addEventListener('keydown', surTouche, true);
    document.addEventListener('pointerdown', surPression, true);
    return () => {
      liberer?.();
      window.removeEventListener('vestra-back-cal', surRetour);
      window.removeEventListener('keydown', surTouche, true);
      document.removeEventListener('pointerdown', surPression, true);
    };
  }, [ouvert, signalerSurcouche]);

  const changer = (brut: string) => {
    const texte = masquerDate(brut);
    surChangement(texte);
    const r = validerDatePartielle(texte, obligatoire);
    setErreur(r.valide ? null : (r.erreur ?? null));
  };

  // A key inside the text edits its day, month or year in place (the mask alone would
  // slide the following digits into the next part); the caret is put back after the render.
  const selectionAttendue = useRef<{ debut: number; fin: number } | null>(null);
  useLayoutEffect(() => {
    const s = selectionAttendue.current;
    const el = saisie.current;
    if (!s || !el) return;
    selectionAttendue.current = null;
    if (document.activeElement === el) el.setSelectionRange(s.debut, s.fin);
  });
  const surAvantSaisie = useRef<(e: InputEvent) => void>(() => {});
  surAvantSaisie.current = (e: InputEvent) => {
    const el = saisie.current;
    if (!el) return;
    let touche: string | null = null;
    if (e.inputType === 'insertText' && e.data && e.data.length === 1) touche = e.data;
    else if (e.inputType === 'deleteContentBackward') touche = 'Backspace';
    else if (e.inputType === 'deleteContentForward') touche = 'Delete';
    if (touche === null) return;
    const r = editerDate(el.value, el.selectionStart ?? 0, el.selectionEnd ?? 0, touche);
    if (!r) return;
    e.preventDefault();
    if (r.texte !== el.value) {
      surChangement(r.texte);
      // A part still waiting for its second digit is judged once it is complete.
      if (r.debut === r.fin) {
        const c = validerDateEnPlace(r.texte, obligatoire);
        setErreur(c.valide ? null : (c.erreur ?? null));
      }
      selectionAttendue.current = { debut: r.debut, fin: r.fin };
    } else {
      el.setSelectionRange(r.debut, r.fin);
    }
  };
  useEffect(() => {
    const el = saisie.current;
    if (!el) return;
    const ecouter = (e: Event) => surAvantSaisie.current(e as InputEvent);
    el.addEventListener('beforeinput', ecouter);
    return () => el.removeEventListener('beforeinput', ecouter);
  }, []);

  const quitter = () => {
    if (valeur.trim() === '') {
      setErreur(obligatoire ? MSG_DATE_OBLIGATOIRE : null);
    } else {
      const r = validerDate(valeur);
      setErreur(r.valide ? null : (r.erreur ?? null));
    }
  };

  const choisir = (texte: string) => {
    const r = validerDate(texte);
    surChangement(texte);
    setErreur(r.valide ? null : (r.erreur ?? null));
    setOuvert(false);
  };

  const selectionnerPartie = () => {
    const el = saisie.current;
    if (!el) return;
    const { debut, fin } = segmentDate(el.selectionStart ?? 0);
    el.setSelectionRange(debut, Math.min(fin, el.value.length));
  };

  const ouvrirSysteme = () => {
    const el = systeme.current;
    if (!el) return;
    el.value = isoCourant ?? '';
    try {
      (el as HTMLInputElement & { showPicker?: () => void }).showPicker?.();
    } catch {
      el.click();
    }
  };

  const { vides, jours } = grilleMois(vueAnnee, vueMois);
  const jourActif =
    isoCourant && Number(isoCourant.slice(0, 4)) === vueAnnee && Number(isoCourant.slice(5, 7)) === vueMois + 1
      ? Number(isoCourant.slice(8, 10))
      : 0;
  const erreurAffichee = erreur ?? erreurFormulaire ?? null;
  const idErreur = `${cle}-erreur`;

  return (
    <div
      ref={cadre}
      className={`m-champ m-champ--date m-tel-${colonneTelephone}${className ? ` ${className}` : ''}`}
      style={style}
      data-profil={profil}
      data-ligne={ligne}
      data-pourcentage={pourcentage}
    >
      <label className="m-champ__libelle" htmlFor={cle} title={libelle}>
        {libelleCourt}
        {obligatoire && (
          <span className="m-requis" aria-hidden="true">
            {' '}
            *
          </span>
        )}
      </label>
      <div className="m-date">
        <input
          ref={saisie}
          id={cle}
          name={cle}
          className={`v-saisie m-saisie${erreurAffichee ? ' m-saisie--erreur' : ''}`}
          type="text"
          inputMode="numeric"
          autoComplete="off"
          maxLength={10}
          placeholder="JJ/MM/AAAA"
          value={valeur}
          aria-invalid={erreurAffichee ? true : undefined}
          aria-describedby={erreurAffichee ? idErreur : undefined}
          aria-required={obligatoire || undefined}
          onChange={(e) => changer(e.target.value)}
          onBlur={quitter}
          onDoubleClick={selectionnerPartie}
          onTouchEnd={() => {
            const t = Date.now();
            if (t - dernierToucher.current < 320) setTimeout(selectionnerPartie, 0);
            dernierToucher.current = t;
          }}
        />
        <button
          type="button"
          className="m-date__bouton"
          title="Choisir dans le calendrier (sélection directe année / décennie)"
          aria-label={`Ouvrir le calendrier pour ${libelle}`}
          aria-expanded={ouvert}
          onClick={() => (ouvert ? fermer() : ouvrir())}
        >
          <svg
            aria-hidden="true"
            width="20"
            height="20"
            viewBox="0 0 24 24"
            fill="none"
            stroke="currentColor"
            strokeWidth="2"
            strokeLinecap="round"
            strokeLinejoin="round"
          >
            <rect x="3" y="5" width="18" height="16" rx="2" />
            <path d="M3 10h18M8 3v4M16 3v4" />
          </svg>
        </button>
        <input
          ref={systeme}
          type="date"
          className="m-date__systeme"
          tabIndex={-1}
          aria-hidden="true"
          onChange={(e) => {
            if (e.target.value) choisir(isoVersDateFr(e.target.value));
          }}
        />
        {ouvert && (
          <div className="m-calendrier" role="dialog" aria-label={`Calendrier : ${libelle}`}>
            <div className="m-calendrier__haut">
              <button
                type="button"
                title="Reculer de 10 ans"
                onClick={() => setVueAnnee((a) => Math.max(ANNEE_MIN, a - 10))}
              >
                -10a
              </button>
              <select aria-label="Mois" value={vueMois} onChange={(e) => setVueMois(Number(e.target.value))}>
                {MOIS.map((m, i) => (
                  <option key={m} value={i}>
                    {m}
                  </option>
                ))}
              </select>
              <select aria-label="Année" value={vueAnnee} onChange={(e) => setVueAnnee(Number(e.target.value))}>
                {ANNEES.map((a) => (
                  <option key={a} value={a}>
                    {a}
                  </option>
                ))}
              </select>
              <button
                type="button"
                title="Avancer de 10 ans"
                onClick={() => setVueAnnee((a) => Math.min(ANNEE_MAX, a + 10))}
              >
                +10a
              </button>
            </div>
            <div className="m-calendrier__grille" role="grid">
              {JOURS_SEMAINE.map((j) => (
                <span key={j} className="m-calendrier__entete" role="columnheader">
                  {j}
                </span>
              ))}
              {Array.from({ length: vides }, (_, i) => (
                <span key={`v${i}`} aria-hidden="true" />
              ))}
              {Array.from({ length: jours }, (_, i) => i + 1).map((j) => (
                <button
                  key={j}
                  type="button"
                  className={j === jourActif ? 'm-calendrier__jour m-calendrier__jour--actif' : 'm-calendrier__jour'}
                  aria-pressed={j === jourActif}
                  aria-label={`${j} ${MOIS[vueMois]} ${vueAnnee}`}
                  onClick={() => choisir(`${deux(j)}/${deux(vueMois + 1)}/${vueAnnee}`)}
                >
                  {j}
                </button>
              ))}
            </div>
            <div className="m-calendrier__pied">
              <button
                type="button"
                onClick={() => {
                  surChangement(dateDuJour());
                  setErreur(null);
                  setOuvert(false);
                }}
              >
                Aujourd'hui
              </button>
              <button type="button" title="Sélecteur système" onClick={ouvrirSysteme}>
                Système
              </button>
              <button type="button" onClick={fermer}>
                Fermer
              </button>
            </div>
          </div>
        )}
      </div>
      {erreurAffichee && (
        <p className="m-champ__erreur" id={idErreur} role="alert">
          {erreurAffichee}
        </p>
      )}
    </div>
  );
}
