! Reference for the comparison fit, written independently in Fortran with
! single-precision sums, to generate the expected files of gn_straight_test.
! Build and run (development time only):
!   gfortran -O0 gn_reference.f90 -o gn_reference && ./gn_reference
! It writes pspect_ref.txt, console_ref.txt, trace_ref.txt and
! values_ref.txt (the misfit, the theory factor and the scaled fit spectrum
! to full precision).
program gn_reference
  implicit none
  integer, parameter :: nt = 201, nmod = 2
  double precision, parameter :: de = 0.1d0, e1 = 700d0, width = 0.3d0, gap = 0.75d0
  integer :: nmarg, mlo, mhi, r, i, j, k, g
  double precision, allocatable :: ymod(:,:), s(:), b(:)
  double precision :: yexp(nt), y(nt), d(nt), aa(nmod+4), f, e, sig, wd
  real :: sff, sef, thfac, sdd, syy, see, rmsfit, rmsth, rmsexp, c1, c2, w

  nmarg = int(5.0d0*width/de + 1.0d0)
  mlo = 1 - nmarg
  mhi = nt + nmarg
  allocate(ymod(mlo:mhi, nmod), s(mlo:mhi), b(mlo:mhi))
  do r = mlo, mhi
    ymod(r,1) = 1d0/(1d0 + ((r - 100)/40d0)**2)
    ymod(r,2) = 0.25d0 + r/400d0
  end do
  do i = 1, nt
    yexp(i) = 1d0/(1d0 + ((i - 120)/50d0)**2) + 0.005d0*i
  end do
  aa(1) = yexp(1)
  aa(2) = yexp(nt)
  aa(3) = width
  aa(4) = gap
  aa(5) = 0.7d0
  aa(6) = 0.4d0

  open(20, file='trace_ref.txt', status='replace')
  ! funcalc
  s = 0d0
  do r = mlo, mhi
    do k = 1, nmod
      s(r) = s(r) + aa(4+k)*ymod(r,k)
    end do
  end do
  g = int(gap/de)
  b = 0d0
  do r = mlo, mhi
    if (r > mlo) b(r) = b(r-1)
    if (r - g >= mlo) b(r) = b(r) + de*s(r-g)
  end do
  if (b(nt) > 0d0) then
    f = (aa(2) - s(nt) - aa(1) + s(1))/b(nt)
    if (f < 0d0) then
      write(20, '(3i5,9f15.6)') g, nt, mhi, b(nt), f, aa(1), aa(2)
    else
      do r = mlo, mhi
        b(r) = f*b(r)
        s(r) = s(r) + b(r)
      end do
      write(20, '(3i5,9f15.6)') g, nt, mhi, b(nt), f, aa(1), aa(2), s(mlo), s(mhi)
    end if
  else
    write(20, '(3i5,9f15.6)') g, nt, mhi, b(nt)
  end if
  close(20)
  y = aa(1) - s(1)
  sig = aa(3)
  c1 = de/(2.5066282746310002d0*sig)
  c2 = 1d0/(2d0*sig**2)
  do j = -nmarg, nmarg
    wd = j*de
    w = exp(-wd**2*c2)*c1
    do i = 1, nt
      y(i) = y(i) + w*s(i+j)
    end do
  end do
  ! gn_straight
  sff = 0.0
  sef = 0.0
  do i = 1, nt
    sff = sff + y(i)**2
    sef = sef + yexp(i)*y(i)
  end do
  thfac = sef/sff
  sdd = 0.0
  do i = 1, nt
    y(i) = y(i)*thfac
    d(i) = y(i) - yexp(i)
    sdd = sdd + d(i)**2
  end do
  rmsfit = sqrt(de*sdd)
  open(21, file='pspect_ref.txt', status='replace')
  e = e1
  syy = 0.0
  see = 0.0
  do i = 1, nt
    write(21, '(f10.3,1p,9e14.3)') e, y(i), d(i), yexp(i)
    syy = syy + y(i)**2
    see = see + yexp(i)**2
    e = e + de
  end do
  close(21)
  rmsth = sqrt(de*syy)
  rmsexp = sqrt(de*see)
  open(22, file='console_ref.txt', status='replace')
  write(22, '(8x,9a)') 'rms-fit rms-exp  rms-th  th-fac', '   bg(0)   bg(e) instr-br gap-bgr  scale_m'
  write(22, '(a,4f8.4,1x,19f8.4)') 'opt_fun', rmsfit, rmsexp, rmsth, thfac, aa
  close(22)
  open(23, file='values_ref.txt', status='replace')
  write(23, '(es26.17e3)') dble(rmsfit), dble(thfac), y
  close(23)
end program gn_reference
